// The engine's own demo, started when the program carries no game: a few moving
// sprites over a colour layer, and a white fade to a second screen and back.
#include "app/Host.h"
#include "engine/Engine.h"

#include <cmath>
#include <vector>

namespace {

using namespace eng;

// Builds the picture in memory, so the demo needs no image file. The result is autoreleased:
// something must retain it before the pool drains.
Texture2D* makeTexture(int w, int h, Color4B fill, Color4B border)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The border is 4 pixels wide: in a 48-pixel square, x and y from 4 to 43 take the
            // fill.
            bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            Color4B c = edge ? border : fill;
            // Rows are packed without padding, four bytes a pixel: at width 48, pixel (2, 1)
            // starts at byte (48 + 2) * 4 = 200.
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    Image img;
    img.initWithRawData(px.data(), w, h);
    auto* tex = new Texture2D();
    tex->initWithImage(&img);
    tex->autorelease();
    return tex;
}

// Declared early because the button's handler in DemoLayer builds the other scene.
Scene* makeScene(bool first);

// Calls back when a touch ends inside the node.
void onTap(Node* node, std::function<void()> action)
{
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [node](Touch* t, Event*) {
        // In the node's own space its box runs from (0, 0) to the content size, edges included.
        Vec2 p = node->convertToNodeSpace(t->getLocation());
        Size s = node->getContentSize();
        return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
    };
    l->onTouchEnded = [action](Touch*, Event*) { action(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
}

class DemoLayer : public Layer {
public:
    bool initDemo(bool first)
    {
        if (!Layer::init()) return false;
        Size v = Director::getInstance()->getVisibleSize();
        addChild(LayerColor::create(first ? Color4B(40, 60, 120, 255) : Color4B(120, 40, 80, 255)), -1);
        Texture2D* dot = makeTexture(48, 48, Color4B(250, 200, 60, 255), Color4B(255, 255, 255, 255));
        for (int i = 0; i < 12; ++i) {
            Sprite* s = Sprite::createWithTexture(dot);
            s->setName("demo_dot");
            // Dividing by 13 leaves equal gaps at both sides: at a width of 640 the dots stand
            // from about 49 to 591.
            s->setPosition(v.width * (i + 1) / 13.f, v.height / 2);
            addChild(s);
            _dots.push_back(s);
        }
        Sprite* button = Sprite::createWithTexture(
            makeTexture(240, 100, first ? Color4B(60, 180, 90, 255) : Color4B(200, 120, 40, 255), Color4B::WHITE));
        button->setName(first ? "demo_next" : "demo_back");
        button->setPosition(v.width / 2, v.height / 4);
        addChild(button);
        onTap(button, [first] {
            // The other scene is built at the tap, not ahead: each scene leads to its opposite, so
            // building them in advance would never end.
            Director::getInstance()->replaceScene(TransitionFade::create(0.5f, makeScene(!first), Color3B::WHITE));
        });
        scheduleUpdate();
        return true;
    }

    void update(float dt) override
    {
        _time += dt;
        Size v = Director::getInstance()->getVisibleSize();
        // Each dot runs half a radian ahead of the one before, which makes a wave 120 units either
        // side of mid-height.
        for (size_t i = 0; i < _dots.size(); ++i)
            _dots[i]->setPositionY(v.height / 2 + 120.f * std::sin(_time * 2.f + static_cast<float>(i) * 0.5f));
    }

private:
    // Plain pointers: the dots are children of this layer, which keeps them alive while update
    // uses them.
    std::vector<Sprite*> _dots;
    float _time = 0;
};

// Two distinct types, so a play can tell the screens apart by class name.
class DemoSceneA : public Scene {};
class DemoSceneB : public Scene {};

Scene* makeScene(bool first)
{
    Scene* scene = first ? static_cast<Scene*>(createWith<DemoSceneA>()) : createWith<DemoSceneB>();
    auto* layer = new DemoLayer();
    // A layer that fails to initialise is not added. The release below drops the reference from
    // new; after addChild the scene holds its own.
    if (layer->initDemo(first)) scene->addChild(layer);
    layer->release();
    return scene;
}

class DemoApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        Director* d = Director::getInstance();
        if (!d->getOpenGLView()) {
            GLView* view = GLView::create("Makeover engine demo");
            if (!view) return false;
            d->setOpenGLView(view);
        }
        d->getOpenGLView()->setDesignResolutionSize(640, 960, ResolutionPolicy::NO_BORDER);
        d->runWithScene(makeScene(true));
        return true;
    }
};

} // namespace

// The game's own entry replaces this one when the game is linked in.
extern "C" __attribute__((weak)) void makeover_main()
{
    // Static, so a second call makes no second application. The host asks Application::getInstance
    // for it straight after this call.
    static DemoApplication* app = new DemoApplication();
    (void)app;
}
