// A child writes random changes and is killed with SIGKILL at random moments, 200 times on
// one file. After each kill the file opens as it is (nothing moved aside), PRAGMA
// integrity_check says ok, and it holds every batch the child had reported committed: what
// it holds is the state after some run of batches from the first on, at least as far as
// the last one reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/collection/database.h"
#include "tests/collection/kill_changes.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace app::collection;

constexpr int kBatches = 400;  // more than a child gets through before it is killed

struct ChildRun {
    std::string output;
    bool killed = false;
};

ChildRun runChild(const fs::path& file, std::uint64_t seed, std::chrono::microseconds killAfter) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string seedText = std::to_string(seed), countText = std::to_string(kBatches);
        execl(GALARDEX_KILL_CHILD, GALARDEX_KILL_CHILD, file.c_str(), seedText.c_str(), countText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    char buffer[4096];
    // The kill comes a while after the child says it is ready (or when it ends without).
    while (run.output.find("ready\n") == std::string::npos) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    std::this_thread::sleep_for(killAfter);
    run.killed = kill(pid, SIGKILL) == 0;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

std::uint64_t lastReported(const std::string& output) {
    std::istringstream in(output);
    std::uint64_t last = 0;
    for (std::string word; in >> word;) {
        std::uint64_t n = 0;
        if (word == "c" && in >> n) last = std::max(last, n);
    }
    return last;
}

TEST(CollectionKill, EveryReportedCommitSurvivesSigkillAndTheFileStaysWhole) {
    const fs::path file = testsupport::scratchDir() / "collection.db";
    std::mt19937_64 random(20270102);
    killtest::Model base;  // what the file held before this run
    int reachedAny = 0, killedMidway = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint64_t seed = random();
        const auto after = std::chrono::microseconds(500 + random() % 40000);
        const ChildRun run = runChild(file, seed, after);
        const std::uint64_t reported = lastReported(run.output);

        Database::Opened opened = Database::open(file);
        ASSERT_TRUE(opened.db) << opened.fault.error;
        ASSERT_TRUE(opened.movedTo.empty()) << opened.reason;
        ASSERT_EQ(opened.db->integrityCheck(), "ok");
        const UserData data = opened.db->load();
        ASSERT_EQ(data.collections.size(), 1u);
        const killtest::Model held = killtest::modelOf(data.collections[0]);
        opened.db.reset();

        // The state after batches 1..n for some n from the last reported on.
        const auto batches = killtest::batches(seed, kBatches);
        killtest::Model model = base;
        std::uint64_t n = 0;
        for (; n < reported; ++n)
            for (const Change& c : batches[n]) model.take(c);
        bool found = model == held;
        while (!found && n < batches.size()) {
            for (const Change& c : batches[n++]) model.take(c);
            found = model == held;
        }
        ASSERT_TRUE(found) << "the file lost a batch reported committed (last reported " << reported << ")";
        if (reported > 0) ++reachedAny;
        if (n < batches.size()) ++killedMidway;
        base = held;
    }
    // The kills came while the child was writing, not all before or after it.
    EXPECT_GT(reachedAny, 20);
    EXPECT_GT(killedMidway, 20);
}

}  // namespace
