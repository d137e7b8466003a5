// Play scripts: text, one step a line, '#' starts a comment.
//
//   wait SECONDS              advance the test clock at 60 frames a second
//   tap NAME                  press and release at the middle of what the front-most visible node
//                             of that name and its children draw
//   tap X Y                   press and release at a design point (640x960 space, origin lower left)
//   drag X1 Y1 X2 Y2 [SECONDS]
//   press ID X Y              finger ID (from 0) goes down at a design point and stays down
//   move ID X Y [SECONDS]     a finger that is down moves there, over SECONDS (one frame without)
//   release ID                the finger lifts where it is
//                             (tap and drag use finger 0)
//   back                      the back key
//   shot NAME                 the frame as OUT/NAME.png
//   expect scene CLASS        the running scene, or one of its direct children, is of that class
//   expect node NAME          a visible node of that name is on the stage
//   expect file GLOB          a file matching the pattern exists under the storage root
//   expect log TEXT           a log line containing TEXT was written
//   expect quit SECONDS       the game ends itself within SECONDS (the last step of a play)
#pragma once

#include "engine/base/Types.h"
#include "engine/event/Event.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace host {

class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // One frame of dt seconds; false once the game quit.
    virtual bool frame(float dt) = 0;
    // The play moves on to the step at that line.
    virtual void stepStarted(int /*line*/, const std::string& /*text*/) {}
    // Delivers input (touches, keys) before the next frame; a driver that times
    // frames counts this work in that frame, as a phone would.
    virtual void input(const std::function<void()>& deliver) { deliver(); }
};

struct PlayStep {
    int line = 0;
    std::string text;
    std::vector<std::string> words;
    std::string rest; // everything after the verb (and the sub-verb of "expect")
};

class PlayRunner {
public:
    PlayRunner(FrameDriver& driver, std::string outDir, std::string storageDir);

    // Parses and runs; prints each step; false (after naming the line) on the first failure.
    bool runFile(const std::string& path);
    bool runText(const std::string& text, const std::string& name);

    static bool parse(const std::string& text, std::vector<PlayStep>& steps, std::string& error);

private:
    bool runStep(const PlayStep& step, std::string& error);
    bool advance(double seconds);
    bool pressAt(float x, float y);
    bool dragFrom(float x1, float y1, float x2, float y2, double seconds);
    bool fingerStep(const PlayStep& step, std::string& error);
    void touch(eng::EventTouch::EventCode code, int id, const eng::Vec2& at);

    FrameDriver& _driver;
    std::string _outDir;
    std::string _storageDir;
    std::map<int, eng::Vec2> _fingers; // fingers down (press without release), world points
};

// Design point (640x960 space) to world point: the design area is centred in the visible area.
void designToWorld(float& x, float& y);
// The front-most visible node of that name in the running scene, or null.
eng::Node* findFrontNode(const std::string& name);
// Class name of a node as written in the code (no namespace).
std::string className(const eng::Node* node);
// The running scene's name: its own class, or that of its first child of a game class.
std::string runningSceneName();

} // namespace host
