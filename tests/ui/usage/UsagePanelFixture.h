#pragma once

#include <sys/stat.h>

#include <QLabel>
#include <QToolButton>

#include "FakeNetworkTools.h"
#include "FolderFixture.h"
#include "ViewProbe.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/panels/PanelFixture.h"

namespace vantelo::test {

inline const InspectorPanel::Machine machine{8, 16ull << 30};

// A fresh moment with every disk and network figure the two sections show.
inline Reading moment(double offset) {
    Reading r;
    r.date = origin + offset;
    r.cpu = 12;
    r.cores = {12, 12};
    r.memory = 4e9;
    r.diskFree = 123.4e9;
    r.diskCapacity = 500e9;
    r.diskRead = 2.5e6;
    r.diskWrite = 1.5e5;
    r.rx = 1.2e6;
    r.tx = 4.1e4;
    r.received = 1.5e9;
    r.sent = 3e8;
    r.defaultDevice = FakeNetworkTools::device;
    r.links = std::vector<LinkReading>{};
    return r;
}

// The panel over a Model whose folder ranking walks fixture trees below the data folder ("startup"
// and "home") with the given scan hooks, fed readings on the fake network's device.
class UsagePanelFixture : public PanelFixture {
protected:
    UsagePanelFixture() {
        // A scan run as nobody must get through the data folder to its trees.
        ::chmod(data_.path().c_str(), 0755);
        buildTree(data_ / "startup");
        writeData(data_ / "home", "Music/song.bin", 16384);
        fakeNetwork().forgetPings();
        fakeNetwork().setRoute(FakeNetworkTools::device, "010200C0");
    }
    ~UsagePanelFixture() override { fakeNetwork().forgetPings(); }

    std::unique_ptr<Model> makeModel(std::optional<ScanHooks> hooks = std::nullopt) {
        Model::Options options;
        options.clock = [now = now_] { return *now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = data_.path();
        options.folderUsage.root = [root = data_.path()](FolderScope scope) {
            return root / (scope == FolderScope::home ? "home" : "startup");
        };
        options.folderUsage.hooks = hooks ? *hooks : control_.hooks();
        return std::make_unique<Model>(options);
    }
    void feed(Model& model, double offset) {
        setClock(offset);
        model.merge({moment(offset)});
        settle();
    }
    // Shows the panel on the given view and finds the hosted widget of type View there.
    template <class View>
    static View* open(InspectorPanel& panel, const char* view) {
        panel.show();
        segment(panel, view);
        return panel.findChild<View*>();
    }
    static void segment(InspectorPanel& panel, const char* view) {
        panel.findChild<QToolButton*>(QString::fromLatin1(view))->click();
        settle();
    }

    ScanControl control_;
};

}  // namespace vantelo::test
