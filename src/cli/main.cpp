// vantelo-cli: the recorder's journal and the program's subsystems from a terminal.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <vector>

#include "base/Paths.h"
#include "cli/Commands.h"
#include "cli/OutputBuffer.h"
#include "cli/TextTable.h"

namespace {

using namespace vantelo;

// The first line of CLI11's message is the whole complaint; its hint goes on the same line.
int usage(const CLI::ParseError& e) {
    std::string message = e.what();
    message = message.substr(0, message.find('\n'));
    // CLI11 names the offending argument whole; a 100 KB one is shown in part.
    cli::complain(std::cerr, vantelo::shortened(message, 240) + " (see --help)");
    return cli::exitUsage;
}

int run(int argc, char** argv) {
    CLI::App app{"The Vantelo recorder's journal and the machine's measures from a terminal.", "vantelo-cli"};
    app.require_subcommand(1, 1);
    app.set_help_all_flag("--help-all", "Every subcommand's help");
    app.set_version_flag("--version", std::string("vantelo-cli ") + VANTELO_VERSION);

    bool json = false;
    auto* now = app.add_subcommand("now", "Measure the machine over two seconds and print one Reading");
    now->add_flag("--json", json, "The Reading as the recorder's JSON line");

    cli::HistoryOptions history;
    std::size_t top = 0;
    auto* historyCommand = app.add_subcommand("history", "Print the Readings of the journal, one line each");
    historyCommand
        ->add_option("--since", history.since,
                     "The earliest time: 90m or 1h30m ago, 14:05 today, 2026-12-12 14:05, today, yesterday")
        ->capture_default_str();
    historyCommand->add_option("--until", history.until,
                               "The latest time, in the forms of --since or now (the default)");
    auto* topOption = historyCommand->add_option("--top", top, "Rank the N processes with the most CPU over the period")
                          ->check(CLI::Validator(
                              [](std::string& text) {
                                  return text.find_first_not_of("0123456789") == std::string::npos &&
                                                 text.find_first_not_of('0') != std::string::npos
                                             ? std::string()
                                             : "expected a whole number of 1 or more, not " + vantelo::quotedArgument(text);
                              },
                              "N"));
    auto* jsonFlag = historyCommand->add_flag("--json", json,
                                              "The journal's JSON lines as they stand; their \"date\" counts seconds "
                                              "from 2001-01-01T00:00:00Z (Unix time in jq: .date + 978307200)");
    auto* csvFlag = historyCommand
                        ->add_flag("--csv", history.csv,
                                   "One CSV row (RFC 4180) per Reading, after a header row, for a spreadsheet")
                        ->excludes(jsonFlag)
                        ->excludes(topOption);
    historyCommand
        ->add_flag("--openmetrics", history.openMetrics,
                   "The period in the OpenMetrics text format with timestamps, for "
                   "promtool tsdb create-blocks-from openmetrics FILE DIR")
        ->excludes(jsonFlag)
        ->excludes(topOption)
        ->excludes(csvFlag);

    std::string listen;
    auto* exportCommand = app.add_subcommand(
        "export",
        "Serve the journal's latest Reading to Prometheus over HTTP at /metrics, in the OpenMetrics text format");
    exportCommand
        ->add_option("--listen", listen,
                     "ADDRESS:PORT to listen on; without it, or without a value, 127.0.0.1:9464. Any address but "
                     "loopback must be written out (0.0.0.0:9464) and is warned about")
        ->expected(0, 1);

    std::string target = "home";
    bool fast = false;
    auto* foldersCommand = app.add_subcommand("folders", "Rank the five largest folders below a folder");
    foldersCommand
        ->add_option("where", target, "startup (/), home ($HOME), or a folder's path (./home for a folder named home)")
        ->capture_default_str();
    foldersCommand->add_flag("--json", json, "The report as JSON");
    foldersCommand->add_flag("--fast", fast, "Walk without the pauses that keep the scan gentle");

    auto* chipCommand = app.add_subcommand("chip", "The processor's banks, their cores and current clocks");
    chipCommand->add_flag("--json", json, "The banks as JSON");

    auto* gaugesCommand = app.add_subcommand("gauges", "The saved gauges and any gauge files that are not valid");
    gaugesCommand->add_flag("--json", json, "The gauges as JSON");

    // CLI11 reports a mistyped command as a missing one; name it instead.
    std::vector<std::string> words;
    auto* wishCommand = app.add_subcommand("wish", "The built-in gauge suggestions that match a wish");
    wishCommand->add_option("text", words, "The wish in plain words, e.g. disk writes")->required();
    wishCommand->add_flag("--json", json, "The suggestions as JSON lines");

    const std::vector<CLI::App*> commands{now,         historyCommand, exportCommand, foldersCommand,
                                          chipCommand, gaugesCommand,  wishCommand};
    auto known = [&](const std::string& name) {
        return std::any_of(commands.begin(), commands.end(), [&](CLI::App* c) { return c->check_name(name); });
    };
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        cli::complain(std::cerr, "unknown command " + vantelo::quotedArgument(argv[1]) + " (see --help)");
        return cli::exitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage(e);
    }

    if (*now) return cli::now(json, std::cout, std::cerr);
    if (*historyCommand) {
        history.json = json;
        if (*topOption) history.top = top;
        return cli::history(history, Paths::history(), Date::now(), std::cout, std::cerr);
    }
    if (*exportCommand)
        return cli::exportMetrics(listen.empty() ? "127.0.0.1:" + std::to_string(defaultMetricsPort) : listen,
                                  Paths::history(), std::cout, std::cerr);
    if (*foldersCommand) return cli::folders(target, json, fast, std::cout, std::cerr);
    if (*chipCommand) return cli::chip(json, std::cout, std::cerr);
    if (*gaugesCommand) return cli::gauges(Paths::recipes(), json, std::cout, std::cerr);
    if (*wishCommand) {
        std::string text;
        for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
        return cli::wish(text, Paths::history(), Date::now(), json, std::cout, std::cerr);
    }
    return cli::exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away (`| head -1`) ends us quietly, as it does cat, even if our parent
    // ignored the signal.
    std::signal(SIGPIPE, SIG_DFL);
    std::ios::sync_with_stdio(false);
    cli::OutputBuffer output(STDOUT_FILENO);
    std::streambuf* standard = std::cout.rdbuf(&output);
    const int result = run(argc, argv);
    std::cout.flush();
    const int status = cli::finished(result, std::cout, std::cerr, output.error());
    std::cout.rdbuf(standard);
    return status;
}
