// A studio-like stage for the tool runtime tests: a content layer holding the
// tool manager, tools made from a plain picture, and recording effects and a
// recording logic whose calls land in one list, with the manager's call-backs.
#pragma once

#include "tests/support/Pixels.h"
#include "tests/kit/KitTestEnv.h"

#include "kit/tool/Effect.h"
#include "kit/tool/OperateLogic.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"

#include <string>
#include <vector>

namespace tooltest {

// What the recorders saw, in order: "before A", "down A", "cb:begin A", ...
std::vector<std::string>& calls();
std::string joined(size_t from = 0);

class ToolStage : public kittest::KitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 40x40 tool whose effects are the recorders ("TestBefore", ...) and whose
    // logic is "TestLogic" (or the given names), registered and placed at p on the content layer.
    Tool* addTool(const std::string& tag, const eng::Vec2& p, const std::string& logic = "TestLogic",
                  const std::string& usingEffect = "TestUsing");
    // Binds the six call-backs to recorders.
    void recordCallbacks();

    eng::Scene* _scene = nullptr;
    eng::Layer* _content = nullptr;
    std::string _picture;
};

} // namespace tooltest
