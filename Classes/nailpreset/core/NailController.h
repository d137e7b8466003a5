// The nail studio's owner of the five finger layers. The studio scene has it
// make them when it is built (loadData) and drop them when it goes
// (clearData); the editor borrows one at a time. Every change of a nail, the
// renders for the hand, the copy of one design to all nails and the last
// sticker file go through it.
#pragma once

#include "Classes/nailpreset/core/FingerLayer.h"
#include "Classes/util/SingleTon.h"

#include <map>
#include <string>
#include <vector>

class NailController : public SingleTon<NailController> {
public:
    // Five fresh layers of the types 0 to 4, retained, appended in that order.
    void loadData();
    // Detaches and releases every layer, then empties the list.
    void clearData();

    // The first layer of the type; made, kept and appended when there is none (null if it cannot be made).
    FingerLayer* getFingerLayerByType(FingerLayer::FingerType type) { return findFingerLayer(type); }
    FingerLayer* findFingerLayer(FingerLayer::FingerType type);

    // Autoreleased render of one finger's nail, or null.
    eng::RenderTexture* renderDesignNail(FingerLayer::FingerType type);
    // One render per type held (the first layer of a type wins).
    std::map<FingerLayer::FingerType, eng::RenderTexture*> renderAllDesignNail();
    // The finger's polish, sticker, decorations and gems go onto every other finger.
    void applyToAllNail(FingerLayer::FingerType type);

    void addFingerGem(FingerLayer::FingerType type, const std::string& file);
    void addFingerDecorate(FingerLayer::FingerType type, const std::string& file);
    void setFingerStickerScribble(FingerLayer::FingerType type, const std::string& file);
    void setFingerStickerSkin(FingerLayer::FingerType type, const std::string& file);
    void setFingerUseBrush(FingerLayer::FingerType type, const std::string& file);
    void setFingerUseTargetColor(FingerLayer::FingerType type, const eng::Color4B& color);
    void setPaintEnable(FingerLayer::FingerType type, bool enable);
    void setFingersStencil(const std::string& file);
    void setFingersSkin(const std::string& file);
    void setFingerHighLight(const std::string& file);

    // The picture file of the last sticker set on any finger.
    virtual std::string getCurFile() const { return _curFile; }
    virtual void setCurFile(const std::string& file) { _curFile = file; }

    // In creation order, one reference each. The editor reads it when it closes.
    std::vector<FingerLayer*> _fingerLayers;

protected:
    friend class SingleTon<NailController>;
    NailController() = default;
    ~NailController() override = default;

    std::string _curFile;
};
