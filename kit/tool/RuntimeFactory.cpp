#include "kit/tool/RuntimeFactory.h"

// The kit's effect and logic files hold little but registration records, which
// a linker drops from a static library unless something refers to the file.
// Referring to one function in each keeps them, and their records, in.
void linkKitEffects();
void linkKitLogics();

RuntimeFactory* RuntimeFactory::getInstance()
{
    static RuntimeFactory* instance = [] {
        auto* factory = new RuntimeFactory();
        linkKitEffects();
        linkKitLogics();
        return factory;
    }();
    return instance;
}

bool RuntimeFactory::registRuntime(const std::string& name, Creator creator)
{
    if (!creator) return false;
    return _creators.emplace(name, creator).second;
}

eng::Ref* RuntimeFactory::getRuntimeByName(const std::string& name) const
{
    auto it = _creators.find(name);
    if (it == _creators.end()) return nullptr;
    return it->second();
}

std::vector<std::string> RuntimeFactory::getNames() const
{
    std::vector<std::string> names;
    names.reserve(_creators.size());
    for (const auto& entry : _creators) names.push_back(entry.first);
    return names;
}

CreateDynamic::CreateDynamic(const std::string& name, RuntimeFactory::Creator creator)
{
    RuntimeFactory::getInstance()->registRuntime(name, creator);
}
