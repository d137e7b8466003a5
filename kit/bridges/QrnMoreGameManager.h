#pragma once

#include <string>

// Told when the more-games icons have arrived (the more-games button shows them).
class QrnMoreGameDelegate {
public:
    virtual ~QrnMoreGameDelegate() = default;
    virtual void onMoreGameIconsLoaded() {}
};

// The more-games panel of the platform side.
class QrnMoreGameManager {
public:
    static QrnMoreGameManager* getInstance();

    static void show(int animationType = 2, const std::string& params = "");
    // Not owned; null clears it. A delegate must clear itself before it goes.
    static void setDelegate(QrnMoreGameDelegate* delegate);
    static QrnMoreGameDelegate* getDelegate();

    // From the platform side.
    static void onIconsLoaded();

private:
    QrnMoreGameManager() = default;
    QrnMoreGameDelegate* _delegate = nullptr;
};
