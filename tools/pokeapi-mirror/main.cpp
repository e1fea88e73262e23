/*
 * Runs the mirror server as a foreground command-line process. The options fill one Options
 * object, from which the server is built; main() then sleeps in sigwait until SIGINT or SIGTERM
 * arrives and stops the server in an orderly way. The exit code is 2 for a malformed --fail rule,
 * 1 when the server cannot start or the port file cannot be written, and 0 after a signal.
 */
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>
#include <iostream>

#include "tools/pokeapi-mirror/mirror.h"

namespace {

// Written beside and renamed, so a reader never sees a half-written number.
bool writePortFile(const std::string& file, int port) {
    std::string temp = file + ".tmp";
    {
        // The inner block ends before the rename, so the stream is flushed and closed by the time
        // the file gets its final name.
        std::ofstream out(temp, std::ios::trunc);
        if (!(out << port << "\n")) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    mirror::Options options;
    std::string portFile;
    std::vector<std::string> failRules;

    CLI::App app{"Serves a PokeAPI-shaped folder the way the PokeAPI service does."};
    app.add_option("--root", options.root, "the folder (api/v2/..., sprites/...)")->required()->check(CLI::ExistingDirectory);
    app.add_option("--host", options.host, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "port; 0 picks a free one")->capture_default_str()->check(CLI::Range(0, 65535));
    app.add_option("--port-file", portFile, "write the port in use to this file once listening");
    app.add_option("--delay-ms", options.delayMs, "wait this long before every answer")->check(CLI::NonNegativeNumber);
    app.add_option("--fail", failRules, "GLOB:STATUS: answer paths matching GLOB with STATUS");
    app.add_option("--drop", options.drop, "GLOB: close the connection without an answer");
    app.add_option("--garbage", options.garbage, "GLOB: answer with a body that is not JSON");
    CLI11_PARSE(app, argc, argv);

    // Rules keep their command-line order, which matters because the request handler applies the
    // first one that matches.
    for (const auto& text : failRules) {
        mirror::FailRule rule;
        if (!mirror::parseFailRule(text, rule)) {
            std::cerr << "--fail wants GLOB:STATUS (a status from 100 to 599), got: " << text << "\n";
            return 2;
        }
        options.fail.push_back(rule);
    }

    // The server's threads inherit the blocked signals; only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    mirror::Server server(options);
    if (const engine::Status started = server.start(); !started.ok()) {
        std::cerr << "pokeapi-mirror: " << started.message() << "\n";
        return 1;
    }
    std::cerr << "pokeapi-mirror: serving " << options.root.string() << " at " << server.base() << "/\n";
    // Written only after start() has succeeded: with --port 0 the number is not known earlier, and
    // a script waiting for the file can connect as soon as it appears.
    if (!portFile.empty() && !writePortFile(portFile, server.port())) {
        std::cerr << "pokeapi-mirror: cannot write " << portFile << "\n";
        server.stop();
        return 1;
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    std::cerr << "pokeapi-mirror: stopped on " << (received == SIGINT ? "SIGINT" : "SIGTERM") << "\n";
    return 0;
}
