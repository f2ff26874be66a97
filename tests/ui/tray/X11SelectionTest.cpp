// Properties as trays and settings managers set them on their windows, read back from a real X
// server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "e2e/XDisplay.h"
#include "ui/tray/X11Selection.h"

namespace vantelo {
namespace {

TEST(X11Selection, PropertiesComeBackWholeInEveryFormat) {
    test::XDisplay display;
    ASSERT_TRUE(display.running());
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(xcb_connect(display.name().c_str(), nullptr),
                                                                              &xcb_disconnect);
    ASSERT_FALSE(xcb_connection_has_error(connection.get()));
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const std::uint32_t colours = internAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    const std::uint32_t name = internAtom(c, "_TEST_NAME");
    ASSERT_NE(colours, 0u);

    // A tray's colours: twelve 32-bit values (foreground, error, warning, success; red, green, blue).
    std::array<std::uint32_t, 12> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::uint32_t(0x1111 * (i + 1));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, colours, XCB_ATOM_CARDINAL, 32, values.size(), values.data());
    const std::string text = "Adwaita-dark";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name, XCB_ATOM_STRING, 8, std::uint32_t(text.size()), text.data());
    xcb_flush(c);

    const auto read = readWindowProperty(c, window, colours, XCB_ATOM_CARDINAL, 12);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->format, 32);
    ASSERT_EQ(read->bytes.size(), qsizetype(values.size() * 4));
    EXPECT_EQ(std::memcmp(read->bytes.constData(), values.data(), values.size() * 4), 0);
    // Asked for fewer units than there are: only those.
    const auto part = readWindowProperty(c, window, colours, XCB_ATOM_CARDINAL, 3);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->bytes.size(), 12);

    const auto string = readWindowProperty(c, window, name, XCB_ATOM_STRING, 64);
    ASSERT_TRUE(string);
    EXPECT_EQ(string->format, 8);
    EXPECT_EQ(string->bytes.toStdString(), text);
    // Absent, and of another type than asked: nothing.
    EXPECT_FALSE(readWindowProperty(c, window, internAtom(c, "_TEST_ABSENT"), XCB_ATOM_STRING, 4));
    EXPECT_FALSE(readWindowProperty(c, window, name, XCB_ATOM_CARDINAL, 4));
}

}  // namespace
}  // namespace vantelo
