/*
 * Plays through the make-up studio: strokes with the tools, the side panels, paging, voices, the
 * finished face picture and the tool manager that studios share. SetUp builds a studio and lets it
 * settle, then clears the recorded sounds so that tests count only their own. Paint tests move a
 * touch through stroke() and read pixels from the screen, while others call the studio's methods
 * directly and look at nodes, indices and sound counts. Time moves only through ticks and frames,
 * so waits in the tests have to outlast the effect or cool-down they are about.
 */
#include "tests/support/Pixels.h"
#include "tests/game/UiTestSupport.h"

#include "Classes/manage/GameData.h"
#include "Classes/myeffect/MyEffect.h"
#include "Classes/myeffect/MyLogic.h"
#include "Classes/scene/AdsLayer.h"
#include "Classes/scene/MakeUpScene.h"
#include "Classes/util/DressChooser.h"
#include "Classes/util/IapRewardAdapter.h"
#include "engine/audio/SilentAudio.h"
#include "engine/event/Touch.h"
#include "engine/studio/Armature.h"
#include "engine/studio/Bone.h"
#include "kit/grid/GridView.h"
#include "kit/grid/IAPAdapter.h"
#include "kit/layers/KeypadDispatchCenter.h"
#include "kit/tool/Tool.h"
#include "kit/tool/ToolManager.h"
#include "kit/tool/ToolPageControl.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Both numbers count from 1, as in the tool names: page 4, index 9 is "tool_4_9".
struct Pos {
    int page, index;
};

class MakeUpSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (!LoadingLayerBase::_adInstance) AdsLayer::create();
        testenv::runScene(MakeUpScene::scene());
        studio = gametest::findInScene<MakeUpScene>("MakeUpScene");
        ASSERT_NE(studio, nullptr);
        ASSERT_NE(studio->getToolPage(), nullptr);
        testenv::tick(1.5); // the first glide to page 1 and the table's rise
        audio()->clear();
    }

    Tool* tool(int page, int index) const { return studio->getToolPage()->getTool(page, index); }
    Armature* face() const { return studio->getModel(); }
    // Gives null for an unknown bone or one without a display, so a test that uses the result at
    // once must name a bone that is showing.
    Node* display(const char* bone) const
    {
        Bone* b = face()->getBone(bone);
        return b ? b->getDisplayRenderNode() : nullptr;
    }
    // A bone's place on the screen.
    Vec2 onScreen(const char* bone, const Vec2& offset = Vec2::ZERO) const
    {
        // The offset is added before the conversion, so it is measured in the armature's own units
        // and shrinks or grows with the face. A point found this way is out of date once the face
        // has zoomed.
        return face()->convertToWorldSpace(face()->getBone(bone)->getPosition() + offset);
    }

    // Shows the tool's page, holds the tool until its use starts, and draws its tip along the points.
    void stroke(Tool* t, const std::vector<Vec2>& tips, bool release = true)
    {
        showPageOf(t);
        Vec2 finger = t->convertToWorldSpace(Vec2(t->getContentSize().width / 2, t->getContentSize().height / 2));
        testenv::touchBegin(finger);
        testenv::tick(0.35);
        // The assertion leaves only this helper. The calling test goes on, and its later pixel
        // checks then fail as well.
        ASSERT_TRUE(ToolManager::getInstance()->isExecuteMove()) << t->getName();
        // Out of the bar first, then the tip where it is asked, wherever the finger holds the brush.
        finger = tips.front() - Vec2(0, 80);
        testenv::touchMove(finger);
        testenv::tick(0.2); // the using effect's glide to the finger ends
        // The same point again: the glide has ended by now, so this move places the tool at its
        // fixed distance from the finger.
        testenv::touchMove(finger);
        testenv::frame();
        // How far the tip is from the finger. With a tip 80 above the finger the offset is (0,
        // 80), and to reach (320, 400) the finger goes to (320, 320).
        Vec2 offset = t->getReponsePos() - finger;
        for (const Vec2& tip : tips) {
            testenv::touchMove(tip - offset);
            // One frame for each point, so the moves are drawn one by one.
            testenv::frame();
        }
        // With release set to false the touch stays down, and the caller has to end it.
        if (release) testenv::touchEnd(tips.back() - offset);
        testenv::frame();
    }
    std::vector<Vec2> line(const Vec2& from, const Vec2& to, int steps = 12) const
    {
        std::vector<Vec2> out;
        // Both ends are included, so the default 12 steps give 13 points.
        for (int i = 0; i <= steps; ++i) out.push_back(from + (to - from) * (static_cast<float>(i) / steps));
        return out;
    }
    void showPageOf(Tool* t)
    {
        ToolPageControl* bar = studio->getToolPage();
        // Tools of a page are numbered from 1, and the inner loop ends at the first number without
        // a tool. A tool that is not in the bar leaves the page as it was.
        for (int page = 1; page <= bar->getPageCount(); ++page)
            for (int i = 1; Tool* other = bar->getTool(page, i); ++i)
                if (other == t) bar->setPage(page);
        testenv::frame();
    }
    Color4B pixel(const Vec2& p)
    {
        // Draws a frame first, so the pixel shows changes made since the last one.
        testenv::frame();
        Image frame;
        EXPECT_TRUE(testenv::readFrame(frame));
        return testenv::framePixel(frame, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static bool reddish(const Color4B& c) { return c.r > c.g + 60; }
    size_t voices(const std::vector<std::string>& pool) const
    {
        size_t n = 0;
        // Adds up the plays of the whole pool, so the result does not depend on which voice was
        // picked: one praise counts as 1.
        for (const std::string& file : pool) n += audio()->effectCount(file);
        return n;
    }

    MakeUpScene* studio = nullptr;
};

// The colour of the bare face on the screen, which the pixel checks measure paint, water and
// smudges against.
const Color4B kSkin(0xf7, 0xd5, 0xbd, 255);

} // namespace

TEST_F(MakeUpSceneTest, TheStudioStandsAsBuiltWithEveryToolNamedByItsPlace)
{
    EXPECT_FLOAT_EQ(face()->getScale(), MakeUpScene::kFaceScale);
    EXPECT_EQ(face()->getPosition(), Vec2(320, 360));
    EXPECT_EQ(studio->getToolPage()->getPageCount(), 10);
    EXPECT_EQ(studio->getToolPage()->getCurPageIndex(), 1);
    EXPECT_FLOAT_EQ(studio->getTable()->getPosition().y, 0.f);
    // The face picture's bones, as the wardrobe rooms expect them: the blusher twice, no second eye shadow.
    EXPECT_EQ(studio->getSaveBoneNames(), (std::vector<std::string>{"brow_1", "eye_shadow_1", "blusher_1", "rouge_1", "eyelash_1",
                                                                   "eyeliner_1", "blusher_1", "lip_gross_1"}));
    EXPECT_EQ(studio->getMakeUpSize(), Size(512, 512));
    // A sample of places, among them the first tool and the last ones of long pages, to see that
    // page and index agree with the name.
    for (const Pos& p : std::vector<Pos>{{1, 1}, {4, 9}, {7, 8}, {8, 8}, {10, 3}}) {
        ASSERT_NE(tool(p.page, p.index), nullptr);
        EXPECT_EQ(tool(p.page, p.index)->getName(), formatString("tool_%d_%d", p.page, p.index));
    }
    // Both panels and both grids wait hidden, so no empty grid swallows a press.
    for (Node* n : std::vector<Node*>{studio->getGoodPanel(), studio->getBadPanel(), studio->getGoodGrid(), studio->getBadGrid()})
        EXPECT_FALSE(n->isVisible());
    // The colour tools start on their own colour, cleared.
    auto* lip = dynamic_cast<Logic_MakeUp*>(studio->getToolPage()->getTool(std::string("lip_gross_5"))->getLogic());
    ASSERT_NE(lip, nullptr);
    EXPECT_EQ(lip->getIndex(), 5);
}

// After a use (and a brush kept in the hand let go) every slot of the bar still
// shows pictures of its own, so the player can tell the tools apart.
TEST_F(MakeUpSceneTest, AfterItsUseEverySlotStillShowsWhichToolItIs)
{
    ToolManager* manager = ToolManager::getInstance();
    ToolPageControl* bar = studio->getToolPage();
    for (Tool* t : bar->getTools()) {
        // Takes the tool through its using and its after state without a touch. The order matters,
        // since the second starts from what the first has left on the tool.
        manager->executeEffect(t, t->getUsingState(), manager->getUsingNames(), false);
        manager->executeEffect(t, t->getAfterState(), manager->getAfterNames(), false);
        // Some tools stay in the hand after their use. Such a tool is let go before the next one
        // begins.
        if (manager->isActive(t)) manager->exitActive();
    }
    studio->setVisible(false); // nothing to look at while the brushes glide home
    testenv::tick(2.5);
    // Maps the set of pictures a tool shows to the first tool that showed it.
    std::map<std::vector<Texture2D*>, std::string> shownBy;
    for (Tool* t : bar->getTools()) {
        std::vector<Texture2D*> shown;
        for (Node* child : t->getChildren()) {
            // Only what the player can see counts: visible, not faded out by itself or a parent,
            // and with a texture.
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite && sprite->isVisible() && sprite->getDisplayedOpacity() > 0 && sprite->getTexture())
                shown.push_back(sprite->getTexture());
        }
        // Sorted, so two tools with the same pictures in another child order still count as alike.
        std::sort(shown.begin(), shown.end());
        EXPECT_FALSE(shown.empty()) << t->getName();
        // emplace keeps an existing entry and returns false for it, so the message can name both
        // tools that look the same.
        auto [first, fresh] = shownBy.emplace(shown, t->getName());
        EXPECT_TRUE(fresh) << t->getName() << " looks like " << first->second;
    }
}

TEST_F(MakeUpSceneTest, EveryLogicOfTheToolsTableIsMadeAndFindsItsBone)
{
    for (Tool* t : studio->getToolPage()->getTools()) {
        const ToolBean& bean = t->getToolBean();
        // Names in braces and "pimple" are not looked up as one bone. The spots are bones of their
        // own, such as "pimple_1" and "pimple_2".
        if (!bean.boneName.empty() && bean.boneName.front() != '{' && bean.boneName != "pimple") {
            EXPECT_NE(face()->getBone(bean.boneName), nullptr) << t->getName();
        }
    }
    std::vector<std::string> used;
    for (Tool* t : studio->getToolPage()->getTools())
        if (t->getLogic()) used.push_back(ToolManager::getInstance()->getLogicNames()[t->getLogicCode()]);
    // Each of these names has to be used by at least one tool, so taking away the last tool of a
    // logic fails here.
    for (const char* name : {"MyLogic_1", "MyLogic_5", "MyLogic_2", "MyLogic_3", "MyLogic_4", "MyLogic_4_ex", "MyLogic_4_s",
                             "MyLogic_4_s_alpha", "MyLogic_e1", "MyLogic_e4", "MyLogic_e6", "MyLogic_11", "Logic_8_s",
                             "Logic_6_visiable"})
        EXPECT_NE(std::find(used.begin(), used.end(), name), used.end()) << name;
}

TEST_F(MakeUpSceneTest, PaintingRevealsTheColourAndTheRemoverTakesItAway)
{
    Vec2 lips = onScreen("rouge_1");
    // The colour before any paint, kept so that the remover can be judged by how well it brings it
    // back.
    Color4B before = pixel(lips);
    // The stroke runs 40 to each side of the point that is sampled, so the middle of the brush
    // passes over it.
    stroke(tool(7, 2), line(lips - Vec2(40, 0), lips + Vec2(40, 0)));
    Color4B painted = pixel(lips);
    EXPECT_TRUE(pixels::near(painted, Color4B(0xad, 0x14, 0x57, 255), 24)) << pixels::str(painted); // lipstick 2

    // A colour picked for the tool shows from its next stroke on.
    static_cast<MyLogic_4*>(tool(7, 2)->getLogic())->updateIndex(1);
    stroke(tool(7, 2), line(lips - Vec2(40, 0), lips + Vec2(40, 0)));
    EXPECT_TRUE(pixels::near(pixel(lips), Color4B(0xc6, 0x28, 0x28, 255), 24)) << pixels::str(pixel(lips));

    // 50 to each side instead of 40, so the remover also covers the ends of the painted strokes.
    stroke(tool(6, 1), line(lips - Vec2(50, 0), lips + Vec2(50, 0))); // the lip remover
    EXPECT_TRUE(pixels::near(pixel(lips), before, 12)) << pixels::str(pixel(lips)) << " vs " << pixels::str(before);
}

TEST_F(MakeUpSceneTest, RinseFadesAfterTheStrokeAndTheTowelWipesTheSmudges)
{
    Vec2 forehead = onScreen("head", Vec2(-60, 110));
    // The finger stays down, because the water is there to be seen only until the stroke ends.
    stroke(tool(1, 6), line(forehead - Vec2(30, 0), forehead + Vec2(30, 0)), false);
    Color4B wet = pixel(forehead);
    // Skin has a blue of 189, so a wet forehead must show more than 199.
    EXPECT_GT(wet.b, kSkin.b + 10) << pixels::str(wet);
    testenv::touchEnd(forehead);
    testenv::tick(0.5);
    EXPECT_TRUE(pixels::near(pixel(forehead), kSkin, 12)) << pixels::str(pixel(forehead));

    Vec2 smudge = onScreen("spots", Vec2(0, 330));
    // Skin has a red of 247, so the smudge must be darker than 207 before the towel touches it.
    EXPECT_LT(pixel(smudge).r, kSkin.r - 40) << pixels::str(pixel(smudge));
    stroke(tool(1, 5), line(smudge - Vec2(30, 0), smudge + Vec2(30, 0), 20));
    EXPECT_TRUE(pixels::near(pixel(smudge), kSkin, 16)) << pixels::str(pixel(smudge));
}

TEST_F(MakeUpSceneTest, FoamRisesOverTheFaceAndASpongeHandedTheBubblesWipesThem)
{
    Vec2 cheek = onScreen("head", Vec2(-60, -20));
    Tool* foamTool = tool(1, 2);
    // Eleven tips along the cheek, with the touch left down so that single moves can be counted
    // afterwards.
    stroke(foamTool, line(cheek, cheek + Vec2(60, 0), 10), false);
    auto* foam = static_cast<MyLogic_1*>(foamTool->getLogic());
    size_t raised = foam->getResults().size();
    ASSERT_GE(raised, 10u);
    EXPECT_EQ(foam->getResults().front()->getParent(), studio->getContentLayer());
    // One bubble per move whose previous tip lies on the face, where that tip was.
    Vec2 tip = foamTool->getReponsePos();
    Vec2 finger = ToolManager::getInstance()->getCurrentTouch()->getLocation();
    testenv::touchMove(finger + Vec2(5, 0));
    EXPECT_EQ(foam->getResults().size(), raised + 1);
    EXPECT_EQ(foam->getResults().back()->getPosition(), studio->getContentLayer()->convertToNodeSpace(tip));
    Vec2 aboveHead = onScreen("head", Vec2(0, 300));
    // The finger goes to the target minus the distance from finger to tip, so that it is the tip
    // that ends up above the head.
    testenv::touchMove(aboveHead - (tip - finger));
    testenv::touchMove(aboveHead - (tip - finger) + Vec2(5, 0));
    // The first move started on the face and raised a bubble, the second started above the head
    // and raised none. Together with the single move before, that makes two more than at the
    // start.
    EXPECT_EQ(foam->getResults().size(), raised + 2); // the first of these two still left from the face
    testenv::touchEnd(aboveHead);
    testenv::frame();

    auto* sponge = static_cast<MyLogic_e4*>(tool(1, 4)->getLogic());
    std::vector<Node*> bubbles = foam->getResults();
    // The sponge wipes nodes it has been handed, so the bubbles are passed to it before its
    // stroke.
    sponge->addNode(bubbles);
    stroke(tool(1, 4), line(cheek, cheek + Vec2(60, 0), 30), false);
    testenv::tick(0.5);
    // At least 10 + 2 = 12 bubbles were handed over. Fewer than 10 left shows that some have been
    // wiped.
    EXPECT_LT(sponge->getResults().size(), 10u);
    testenv::touchEnd(cheek);
    ToolManager::getInstance()->exitActive(); // the sponge stays in the hand
}

TEST_F(MakeUpSceneTest, RectangleLogicsHideSpotsAtOnceOrStepByStep)
{
    Vec2 spot = onScreen("pimple_1");
    stroke(tool(2, 4), line(spot - Vec2(2, 0), spot + Vec2(2, 0), 21)); // 22 moves over it
    // The step-by-step tool took 51 from the 255, which leaves the spot at four fifths.
    EXPECT_EQ(display("pimple_1")->getOpacity(), 204);
    // Three points are enough for this tool, which hides the spot at once.
    stroke(tool(2, 1), line(spot - Vec2(2, 0), spot + Vec2(2, 0), 2));
    EXPECT_EQ(display("pimple_1")->getOpacity(), 0);
    // The neighbouring spot was not under the tool and keeps its full opacity.
    EXPECT_EQ(display("pimple_2")->getOpacity(), 255);
}

TEST_F(MakeUpSceneTest, TheFacePictureIs512SquareWithEachSavedBoneShifted)
{
    // Brows painted on "brow_1": its left brow lies 120 to 50 points left of the bone.
    Vec2 brow = onScreen("brow_1", Vec2(-70, 0));
    // Runs from -95 to -45 beside the bone, over most of the left brow.
    stroke(tool(3, 1), line(brow - Vec2(25, 0), brow + Vec2(25, 0), 16));
    studio->getToolPage()->setPage(9);
    // setPage turns the bar and pageChange lets the studio react, here with the smaller face. Both
    // are called so that the two agree.
    studio->pageChange(9); // the finish page shows a smaller face: the picture is the same
    testenv::tick(0.5);
    studio->gotoDressScene();
    Sprite* picture = GameData::getInstance()->getMakeUpSprite();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getContentSize(), Size(512, 512));

    RenderTexture* rt = RenderTexture::create(512, 512);
    // Centred in a texture of its own size, so a pixel of the texture is the same pixel of the
    // picture.
    picture->setPosition(Vec2(256, 256));
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(picture);
    rt->end();
    pixels::Picture px = pixels::readBack(rt);
    // The most opaque painted pixel of the brow's row, and the armature point it shows.
    int row = static_cast<int>(face()->getBone("brow_1")->getPosition().y + 76);
    int best = 0;
    for (int x = 0; x < 512; ++x)
        if (pixels::at(px, x, row).a > pixels::at(px, best, row).a) best = x;
    ASSERT_GT(pixels::at(px, best, row).a, 200);
    // Takes the shift back off, giving the armature point that the column and row stand for.
    Vec2 inArmature = Vec2(static_cast<float>(best), static_cast<float>(row)) - Vec2(262.5f, 76);
    EXPECT_NEAR(inArmature.x, -70, 30); // where the stroke went, left of the face's middle
    // Back on the first page the face is at its own scale again: the same spot of it shows the brow on the screen.
    gametest::tapNode(gametest::findInScene("btn_close")); // the chooser the finish opened
    studio->pageChange(1);
    testenv::tick(0.5);
    // The same armature point is looked up on the live face, so picture and screen are compared at
    // one spot.
    Color4B shown = pixel(face()->convertToWorldSpace(inArmature));
    EXPECT_LT(shown.r, kSkin.r - 30) << pixels::str(shown);
    // Seventy to the right of a brow at -70 is the middle of the face, where nothing was painted.
    EXPECT_EQ(pixels::at(px, best + 70, row).a, 0); // between the brows
    // Row 150 is height 74 on the armature. An alpha of 0 shows that the picture holds the paint
    // and not the face under it.
    EXPECT_EQ(pixels::at(px, 262, 150).a, 0); // nothing painted on the lips
}

TEST_F(MakeUpSceneTest, EachPlaceOpensThePanelsOrPlaysItsVoicePool)
{
    const std::vector<std::string> A = {"sound/makeup/fantastic.mp3", "sound/diva dress/Adorable.mp3", "sound/makeup/i like the look.mp3"};
    const std::vector<std::string> B = {"sound/makeup/great choice.mp3", "sound/makeup/awesome.mp3"};
    const std::vector<std::string> C = {"sound/makeup/cool.mp3", "sound/makeup/this is perfect for me.mp3"};
    const std::vector<std::string> D = {"sound/makeup/I love this color palette.mp3", "sound/makeup/You are reading my mind.mp3"};
    const std::vector<std::string> E = {"sound/model/makeup/Stunning color.mp3", "sound/model/makeup/glitters on my eyes.mp3"};
    const std::vector<std::string> F = {"sound/makeup/make it more dramatic.mp3", "sound/makeup/awesome.mp3"};
    const std::vector<std::string> G = {"sound/makeup/this is my favorite.mp3", "sound/makeup/cool.mp3"};
    const std::vector<std::string> H = {"sound/makeup/Stunning color.mp3", "sound/makeup/awesome.mp3"};
    const std::vector<std::string> I = {"sound/model/makeup/fantastic.mp3", "sound/model/makeup/cool.mp3",
                                        "sound/model/makeup/make it more dramatic.mp3"};
    const std::vector<std::string> thanks = {"sound/model/hidd/thanks.mp3"};
    const std::vector<std::string> lens = {"sound/makeup/i like the look.mp3", "sound/makeup/fantastic.mp3"};
    const std::vector<std::string> hair = {"sound/diva dress/Great choice.mp3", "sound/diva dress/try another one.mp3",
                                           "sound/diva dress/So cute.mp3", "sound/diva dress/fantastic.mp3"};
    const std::vector<std::string> jewel = {"sound/makeup/this is perfect for me.mp3", "sound/makeup/awesome.mp3",
                                            "sound/makeup/cool.mp3", "sound/diva dress/try another one.mp3",
                                            "sound/makeup/i like the look.mp3"};
    const std::vector<std::string> none;
    // The pools are held by reference, so the vectors above have to live as long as the table.
    struct Case {
        Pos pos;
        bool opensPanels;
        const std::vector<std::string>& begins; // the use begins
        const std::vector<std::string>& ends;   // the use ends
        const std::vector<std::string>& item;   // the first item of the opened panel is tapped
    };
    const Case cases[] = {{{1, 1}, true, none, none, hair},   {{2, 1}, false, none, I, none},    {{2, 2}, true, B, I, lens},
                          {{2, 3}, true, C, none, none},      {{3, 2}, true, D, none, none},     {{3, 3}, true, E, none, none},
                          {{4, 6}, false, F, none, none},     {{5, 3}, false, G, thanks, none},  {{5, 5}, false, G, thanks, none},
                          {{6, 5}, false, H, thanks, none},   {{6, 2}, false, H, thanks, none},  {{7, 1}, false, none, none, none},
                          {{7, 4}, false, A, none, none},     {{8, 8}, false, A, none, none},    {{9, 1}, true, none, none, jewel},
                          {{9, 2}, true, none, none, jewel},  {{10, 1}, true, none, none, jewel}, {{10, 2}, true, none, none, hair}};
    // Past every cool-down (the longest is 4 s), with nothing to look at meanwhile.
    auto coolDown = [this] {
        // A hidden studio is not drawn, which makes the 246 or so frames of the wait cheap.
        // Clearing the sounds last lets the next check start from zero, so pools that share a file
        // do not disturb each other.
        studio->setVisible(false);
        testenv::tick(4.1);
        studio->setVisible(true);
        audio()->clear();
    };
    // Exactly one voice of the pool is wanted, whichever it is. Two voices for one action would
    // count as 2.
    auto heard = [this](const std::vector<std::string>& pool) { return voices(pool) == (pool.empty() ? 0u : 1u); };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("(%d, %d)", c.pos.page, c.pos.index));
        Tool* t = tool(c.pos.page, c.pos.index);
        // Every round starts without a panel tool, so the check after toolBegin cannot pass on one
        // left from the round before.
        studio->pageChange(1); // panels closed, no panel tool
        coolDown();
        studio->toolBegin(t);
        EXPECT_EQ(studio->getPanelTool() == t, c.opensPanels);
        EXPECT_EQ(audio()->effectCount("sound/tool/select7.mp3"), c.opensPanels ? 1u : 0u);
        EXPECT_TRUE(heard(c.begins)) << "as the use begins";
        // The voice of the beginning would otherwise hold back the one of the end, as they share
        // the cool-down.
        coolDown();
        studio->toolEnd(t);
        EXPECT_TRUE(heard(c.ends)) << "as the use ends";
        // Items can be tapped only while a panel is open, so the other places are done here.
        if (!c.opensPanels) continue;
        coolDown();
        // Items count from 1, so this is the first one.
        studio->itemClick(studio->getGoodGrid(), 1);
        EXPECT_TRUE(heard(c.item)) << "for the item";
    }
}

TEST_F(MakeUpSceneTest, PraiseVoicesCoolDownAndTheLashStyleSoundShareIt)
{
    studio->playEffects("sound/makeup/cool.mp3", 3.0f);
    testenv::tick(2.9);
    // 2.9 of the 3 seconds have passed, so this voice is refused.
    studio->playEffects("sound/makeup/awesome.mp3", 3.0f);
    EXPECT_EQ(audio()->effectCount("sound/makeup/cool.mp3"), 1u);
    EXPECT_EQ(audio()->effectCount("sound/makeup/awesome.mp3"), 0u); // dropped, not queued
    testenv::tick(0.2);
    // The wait is now 3.1 seconds, past the cool-down, so the click makes its sound and starts a
    // new one.
    studio->toolClick(tool(4, 3)); // lash style 1
    EXPECT_EQ(audio()->effectCount("sound/tool/select7.mp3"), 1u);
    // The cache gives the same texture object for the same path, so comparing pointers compares
    // pictures.
    EXPECT_EQ(tool(4, 6)->getUseSprite()->getTexture(),
              Director::getInstance()->getTextureCache()->addImage("makeup/eye_lashes/eye_lashes5.png"));
    EXPECT_EQ(static_cast<Logic_MakeUp*>(tool(4, 9)->getLogic())->getIndex(), 2);
    // The click's own cool-down lies between 3.9 and 4.1 seconds: the voice is refused here and
    // plays 0.2 seconds later.
    testenv::tick(3.9);
    studio->playEffects("sound/makeup/awesome.mp3", 3.0f);
    EXPECT_EQ(audio()->effectCount("sound/makeup/awesome.mp3"), 0u);
    testenv::tick(0.2);
    studio->playEffects("sound/makeup/awesome.mp3", 3.0f);
    EXPECT_EQ(audio()->effectCount("sound/makeup/awesome.mp3"), 1u);
}

TEST_F(MakeUpSceneTest, PagingPastEightZoomsTheFaceOutOnlyFromARestingScale)
{
    studio->pageChange(9);
    testenv::tick(0.1);
    studio->pageChange(8); // mid-zoom: neither exact scale, so no zoom starts
    testenv::tick(0.3);
    // The call for page 8 came 0.1 seconds into the zoom and was passed over, so the first zoom
    // ran to its end and the face is small although page 8 was asked for.
    EXPECT_FLOAT_EQ(face()->getScale(), MakeUpScene::kFaceScaleSmall);
    // Now the face rests at the small scale exactly, so going back zooms it in.
    studio->pageChange(7);
    testenv::tick(0.3);
    EXPECT_FLOAT_EQ(face()->getScale(), MakeUpScene::kFaceScale);
}

TEST_F(MakeUpSceneTest, PagingClosesBothPanelsAndLetsThePanelToolGo)
{
    studio->toolClick(tool(1, 1));
    testenv::tick(1.0);
    EXPECT_TRUE(studio->getGoodPanel()->isVisible());
    EXPECT_TRUE(studio->getBadGrid()->isVisible());
    // The panel's right edge meets the right edge of the 640 wide design.
    EXPECT_FLOAT_EQ(studio->getGoodPanel()->getPosition().x, 640 - studio->getGoodPanel()->getContentSize().width);
    studio->pageChange(2);
    testenv::tick(0.3);
    // A panel tool that was kept would stand for a panel that is no longer open.
    EXPECT_EQ(studio->getPanelTool(), nullptr);
    for (Node* n : std::vector<Node*>{studio->getGoodPanel(), studio->getBadPanel(), studio->getGoodGrid(), studio->getBadGrid()})
        EXPECT_FALSE(n->isVisible());
    // The same tool can open the panels again at once, since paging has let go of it.
    studio->toolBegin(tool(1, 1));
    EXPECT_EQ(studio->getPanelTool(), tool(1, 1));
}

TEST_F(MakeUpSceneTest, AGoodTapThenABadTapLeavesOnlyTheBadItemMarkedAndSwitchesTheSet)
{
    Tool* hair = tool(1, 1);
    studio->toolClick(hair);
    testenv::tick(1.0);
    studio->itemClick(studio->getGoodGrid(), 3);
    // The bad set is tapped second, so the mark on item 3 of the good set has to disappear.
    studio->itemClick(studio->getBadGrid(), 2);
    auto framed = [](IAPAdapter* adapter) {
        std::vector<int> shown;
        for (size_t i = 0; i < adapter->getDatas().size(); ++i) {
            Node* frame = adapter->getDatas()[i]->getChildByTag(IapRewardAdapter::kFrameTag);
            if (frame && frame->isVisible()) shown.push_back(static_cast<int>(i) + 1);
        }
        return shown;
    };
    EXPECT_EQ(framed(studio->getBadAdapter()), std::vector<int>{2});
    EXPECT_TRUE(framed(studio->getGoodAdapter()).empty());
    // The tool now points at the set of the last tap, and GameData holds that choice alone:
    // "hair_b" is 2 and "hair" went from 3 to 0.
    EXPECT_EQ(hair->getToolBean().targetPath, "hair_b");
    EXPECT_EQ(GameData::getInstance()->getMakeUpData().at("hair_b"), 2);
    EXPECT_EQ(GameData::getInstance()->getMakeUpData().at("hair"), 0);
    // Opened again, the tool shows both sets once more.
    studio->pageChange(1);
    studio->toolClick(hair);
    // The tool's path still says "hair_b", yet the two grids must come back as "hair" and "hair_b"
    // and not both from the changed path.
    EXPECT_EQ(studio->getGoodAdapter()->getType(), "hair");
    EXPECT_EQ(studio->getBadAdapter()->getType(), "hair_b");
}

TEST_F(MakeUpSceneTest, ItemsOfOneOrTwoPiecesTakeTheirBonesAndLeaveNoStalePiece)
{
    // Index 0 means that the bone shows its picture, -1 that it shows nothing.
    auto shown = [this](const char* bone) { return face()->getBone(bone)->getCurrentDisplayIndex(); };
    studio->changeClothes("hair", 3); // two pieces
    EXPECT_EQ(shown("hair2_1"), 0);
    EXPECT_EQ(shown("hair2_2"), 0);
    EXPECT_EQ(shown("hair1_1"), -1);
    // A one-piece item uses another bone than the two pieces before it, so both of those must be
    // emptied or the old hair would show through.
    studio->changeClothes("hair", 1); // one piece
    EXPECT_EQ(shown("hair1_1"), 0);
    EXPECT_EQ(shown("hair2_1"), -1);
    EXPECT_EQ(shown("hair2_2"), -1);

    studio->changeClothes("headwear", 3);
    EXPECT_EQ(shown("headwear_1"), 0);
    EXPECT_EQ(shown("headwear_2"), 0);
    // The other set uses the same bones. Its single piece takes the first and has to clear the
    // second, which still held the old item.
    studio->changeClothes("headwear_b", 1);
    EXPECT_EQ(shown("headwear_1"), 0);
    EXPECT_EQ(shown("headwear_2"), -1);
    EXPECT_EQ(GameData::getInstance()->getMakeUpData().at("headwear"), 0);
    EXPECT_EQ(GameData::getInstance()->getMakeUpData().at("headwear_b"), 1);
}

TEST_F(MakeUpSceneTest, TheFinishToolTwiceKeepsTheSecondPictureAndTheChooserCloseChangesNothing)
{
    studio->getToolPage()->setPage(10);
    studio->pageChange(10);
    testenv::tick(0.5);
    studio->toolClick(tool(10, 3));
    Sprite* first = GameData::getInstance()->getMakeUpSprite();
    ASSERT_NE(first, nullptr);
    // Keeps the first picture alive after it is replaced. It also keeps its address taken, so the
    // comparison with the second picture means something.
    first->retain();
    Node* chooser = gametest::findInScene("dress_chooser");
    ASSERT_NE(chooser, nullptr);
    gametest::tapNode(gametest::findInScene("btn_close"));
    testenv::tick(0.5);
    EXPECT_EQ(gametest::findInScene("dress_chooser"), nullptr);
    // Closing the chooser leaves the very same studio, on page 10 and with the small face.
    EXPECT_EQ(gametest::findInScene<MakeUpScene>("MakeUpScene"), studio);
    EXPECT_EQ(studio->getToolPage()->getCurPageIndex(), 10);
    EXPECT_FLOAT_EQ(face()->getScale(), MakeUpScene::kFaceScaleSmall);

    studio->toolClick(tool(10, 3));
    Sprite* second = GameData::getInstance()->getMakeUpSprite();
    EXPECT_NE(second, first);
    // The one reference left is the test's own.
    EXPECT_EQ(first->getReferenceCount(), 1u); // GameData let the first one go
    first->release();
    EXPECT_NE(gametest::findInScene("dress_chooser"), nullptr);
}

TEST_F(MakeUpSceneTest, ASecondFingersCancelHidesTheToolsParticle)
{
    Tool* foam = tool(1, 2);
    ASSERT_NE(foam->getLogic()->getParticleSystem(), nullptr);
    // Made visible by hand, so that the event has something to hide.
    foam->getLogic()->getParticleSystem()->setVisible(true);
    EventCustom event("cancel_current_tool");
    // The event names the tool it is for through its user data.
    event.setUserData(foam);
    studio->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_FALSE(foam->getLogic()->getParticleSystem()->isVisible());
}

TEST_F(MakeUpSceneTest, ALeftStudioLeavesTheToolManagerEmpty)
{
    testenv::runScene(Scene::create());
    // A moment for the old scene to leave the stage before the manager is looked at.
    testenv::tick(0.1);
    EXPECT_TRUE(ToolManager::getInstance()->getTools().empty());
    // The manager is a singleton and outlives the studio, so it must hold neither the old tools
    // nor a place in the old scene.
    EXPECT_EQ(ToolManager::getInstance()->getParent(), nullptr);
}

TEST_F(MakeUpSceneTest, TheBackKeyChangesNothingAndALeftStudioNoLongerHearsIt)
{
    KeypadDispatchCenter* keys = KeypadDispatchCenter::getInstance();
    EXPECT_TRUE(keys->hasDelegate(studio));
    EventKeyboard back(KeyCode::KEY_BACK, false);
    studio->getEventDispatcher()->dispatchEvent(&back);
    testenv::tick(0.5);
    EXPECT_EQ(gametest::findInScene<MakeUpScene>("MakeUpScene"), studio);
    studio->retain(); // kept past the stage to look at it
    testenv::runScene(Scene::create());
    testenv::tick(0.1);
    // The studio object still exists through the reference above, so it is leaving the stage that
    // removes it from the key handling, not its destruction.
    EXPECT_FALSE(keys->hasDelegate(studio));
    studio->release();
}

TEST_F(MakeUpSceneTest, AStudioBuiltBeforeTheOldOneWentKeepsTheToolManager)
{
    ToolManager* manager = ToolManager::getInstance();
    size_t count = manager->getTools().size();
    ASSERT_GT(count, 0u);
    // The new studio is complete before runScene is entered, so it registers its tools first and
    // the old one leaves afterwards.
    testenv::runScene(MakeUpScene::scene()); // built while the first studio still stands
    testenv::tick(0.1);
    auto* newer = gametest::findInScene<MakeUpScene>("MakeUpScene");
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(newer, studio);
    // The same number as with one studio: the old one neither emptied the manager on its way out
    // nor left its tools beside the new ones.
    EXPECT_EQ(manager->getTools().size(), count);
    EXPECT_NE(manager->getParent(), nullptr);
}

TEST_F(MakeUpSceneTest, EyeMaskToolsTakeThePicturesInTurnAndTheHalfUnderTheFingerLifts)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Finds which of the four mask pictures a tool carries by comparing textures, or 0 when it
    // carries none of them.
    auto pictureOf = [cache](Tool* t) {
        Sprite* half = dynamic_cast<Sprite*>(t->getChildByTag(myeffect::kMaskHalfLeft));
        for (int k = 1; k <= 4; ++k)
            if (half && half->getTexture() == cache->addImage(formatString("spa/eye_mask%d_s1.png", k))) return k;
        return 0;
    };
    // Read and not assumed to be 1, because the count is shared and goes on from one studio to the
    // next.
    int first = pictureOf(tool(5, 2));
    ASSERT_NE(first, 0);
    // Goes round from 4 to 1. If the first tool has picture 3, the next have 4, then (3 - 1 + 2) %
    // 4 + 1 = 1, then 2.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(pictureOf(tool(5, 2 + i)), (first - 1 + i) % 4 + 1);
    EXPECT_EQ(myeffect::nextEyeMaskIndex(), first); // four tools went round once; the count goes on

    // A tool away from the page's left edge: the finger's place is measured on the tool itself.
    showPageOf(tool(5, 3));
    Tool* mask = tool(5, 3);
    auto* touch = new Touch();
    // The tool's left edge on the screen and half its width. The touch is placed relative to
    // these.
    float left = mask->convertToWorldSpace(Vec2::ZERO).x, half = mask->getContentSize().width / 2;
    struct Case {
        float dx;
        int lifted, kept;
    };
    // One point left of the middle lifts the left half, and the middle itself already counts as
    // right.
    for (const Case& c : {Case{half - 1, myeffect::kMaskHalfLeft, myeffect::kMaskHalfRight},
                          Case{half, myeffect::kMaskHalfRight, myeffect::kMaskHalfLeft}}) {
        // Comes before the using effect in each round: the first case leaves the left half at
        // opacity 0, and the second expects it at 255.
        RuntimeFactory::getInstance()->create<Effect>("AfterEyeMask")->execute(mask, false);
        // 160 and 800 add up to the height of 960: the same point measured from the bottom and
        // from the top.
        touch->setTouchInfo(0, Vec2(left + c.dx, 160), Vec2(left + c.dx, 800), true);
        mask->setCurrentTouch(touch);
        RuntimeFactory::getInstance()->create<Effect>("UsingEyeMask")->execute(mask, false);
        EXPECT_EQ(mask->getChildByTag(c.lifted)->getOpacity(), 0) << c.dx;
        EXPECT_EQ(mask->getChildByTag(c.kept)->getOpacity(), 255) << c.dx;
    }
    // The tool lets go of the touch before it is released, so it is not left with a pointer to a
    // dead object.
    mask->setCurrentTouch(nullptr);
    touch->release();
}

TEST_F(MakeUpSceneTest, LogicsWithoutTheirBoneOrPictureOnlyPlayTheirSounds)
{
    Tool* holder = Tool::create("content/makeup/tools/shadow.png", "", "");
    studio->getContentLayer()->addChild(holder);
    studio->setVisible(false); // nothing to look at; the timers still run
    for (const char* name : {"MyLogic_1", "MyLogic_5", "MyLogic_2", "MyLogic_3", "MyLogic_4", "MyLogic_4_ex", "MyLogic_4_s",
                             "MyLogic_4_s_alpha", "MyLogic_e1", "MyLogic_e4", "MyLogic_e6", "MyLogic_11", "Logic_8_s",
                             "Logic_6_visiable"}) {
        SCOPED_TRACE(name);
        // Three ways to have nothing to work on: a face without the named bone, no model at all,
        // and a model that is a plain scene node and no armature.
        for (Node* model : std::vector<Node*>{face(), nullptr, studio}) {
            auto* logic = RuntimeFactory::getInstance()->create<OperateLogic>(name);
            ASSERT_NE(logic, nullptr);
            // The ticks below let autoreleased objects go, so the logic needs a reference of its
            // own until the round is over.
            logic->retain();
            // The logic receives the address of this local, so its use has to end within this
            // round, as it does with stopUse and release.
            ToolBean bean;
            bean.model = model;
            bean.boneName = model == face() ? "no_such_bone" : "rouge_1";
            bean.targetPath = "content/makeup/none.png";
            bean.brushPath = "content/makeup/brush/round.png";
            bean.soundClick = "sound/tool/tap.mp3";
            logic->setToolAndNode(holder, studio->getContentLayer());
            logic->setData(&bean);
            // A whole use in its usual order, from press to clean-up. Without a bone or picture
            // the steps have nothing to change and must simply come through.
            logic->touchDown(Vec2(320, 460));
            logic->touchMove(Vec2(320, 460), Vec2(330, 460));
            testenv::tick(0.2);
            logic->touchEnd(Vec2(330, 460));
            logic->clearResults();
            // Drops the sounds of the stroke, so the count below is that of the click alone.
            audio()->clear();
            logic->touchClick(Vec2(330, 460));
            EXPECT_EQ(audio()->effectCount("sound/tool/tap.mp3"), 1u);
            logic->stopUse();
            logic->release();
        }
    }
}
