#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

namespace coretest {

// Every test starts from an empty world with a quiet, empty log.
class CoreTest : public testsupport::EngineTest {
protected:
    // The journal of Recorder calls; a member, so it outlives the objects the tear-down destroys.
    std::vector<std::string> j;
};

// Writes "<label>.<call>" into a shared journal for each engine call it receives.
class Recorder : public engine::ComponentOf<Recorder> {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    Recorder() = default;
    Recorder(std::vector<std::string>* j, std::string l) : journal(j), label(std::move(l)) {}
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixed"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    const char* typeName() const override { return "Recorder"; }
    template <class F>
    void fields(F&) {}

private:
    void note(const char* call) {
        if (journal) journal->push_back(label + "." + call);
    }
};

}  // namespace coretest
