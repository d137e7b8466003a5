#pragma once

#include "Classes/util/SingleTon.h"
#include "engine/Engine.h"

#include <map>
#include <string>
#include <vector>

namespace eng {
class Armature;
}

// What one activity hands to the next during a play; nothing of it is saved.
class GameData : public SingleTon<GameData> {
public:
    ~GameData() override;

    virtual int getModelId() const { return _modelId; }
    virtual void setModelId(int v) { _modelId = v; }
    virtual std::string getHairName() const { return _hairName; }
    virtual void setHairName(const std::string& v) { _hairName = v; }
    virtual eng::Sprite* getSignSprite() const { return _signSprite; }
    virtual void setSignSprite(eng::Sprite* sprite);
    virtual int getFingerId() const { return _fingerId; }
    virtual void setFingerId(int v) { _fingerId = v; }
    virtual eng::Sprite* getMakeUpSprite() const { return _makeUpSprite; }
    // Takes over the reference the caller retained for it.
    virtual void setMakeUpSprite(eng::Sprite* sprite);
    virtual long getEyeId() const { return _eyeId; }
    virtual void setEyeId(long v) { _eyeId = v; }
    virtual long getHairId() const { return _hairId; }
    virtual void setHairId(long v) { _hairId = v; }
    virtual long getEarringId() const { return _earringId; }
    virtual void setEarringId(long v) { _earringId = v; }
    virtual long getNecklaceId() const { return _necklaceId; }
    virtual void setNecklaceId(long v) { _necklaceId = v; }
    virtual long getHeadwearId() const { return _headwearId; }
    virtual void setHeadwearId(long v) { _headwearId = v; }
    virtual long getBottomsId() const { return _bottomsId; }
    virtual void setBottomsId(long v) { _bottomsId = v; }
    virtual eng::Sprite* getModelRender() const { return _modelRender; }
    // Takes over the reference the caller retained for it.
    virtual void setModelRender(eng::Sprite* sprite);

    // A make-up choice; a key and its "_b" partner exclude each other.
    void setMakeUpData(const std::string& key, long value);
    const std::map<std::string, long>& getMakeUpData() const { return _makeUpData; }
    // Shows every recorded make-up choice on a wardrobe model: one picture on
    // the category's first bone, or, for an item in two pieces, the pieces on its
    // first two bones.
    void initMakeToDress(eng::Armature* armature, const std::string& root);
    long getDressTypeIndex(const std::string&) const { return -1; }
    void setDressTypeIndex(const std::string&, long) {}
    void initAllDatas() { _makeUpData.clear(); }
    void clearAllData();
    void initGameArmature() {}
    void showArmatureInNode(eng::Node*) {}

    // The partner of a category key ("hair" <-> "hair_b").
    static std::string partnerKey(const std::string& key);

private:
    friend class SingleTon<GameData>;
    GameData();

    int _modelId = 0;
    std::string _hairName = "1";
    eng::Sprite* _signSprite = nullptr;
    std::map<std::string, long> _dressTypeIndexes;
    int _fingerId = 3;
    eng::Sprite* _makeUpSprite = nullptr;
    std::vector<std::map<std::string, int>> _makeUpRecords;
    long _eyeId = 0, _hairId = 0, _earringId = 0, _necklaceId = 0, _headwearId = 0;
    long _bottomsId = 5;
    eng::Sprite* _modelRender = nullptr;
    std::map<std::string, long> _makeUpData;
};
