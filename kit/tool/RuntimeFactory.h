// Classes created by name: the effects and logics the tools table names.
//
//   class Using_1 : public Effect { DECLARE_RUNTIME(Using_1) ... };
//   IMPLEMENT_RUNTIME(Using_1)                       // in the .cpp
//   auto* e = dynamic_cast<Effect*>(RuntimeFactory::getInstance()->getRuntimeByName("Using_1"));
//
// IMPLEMENT_RUNTIME defines Class::createRuntime() (allocate, init, autorelease;
// null when init fails) and the class-static record Class::Class##gd whose
// construction, at library load, enters the name into the table. The table is
// made on first use and never freed; a name registered twice keeps its first
// creation function. Every getRuntimeByName call makes a fresh object, handed to
// the autorelease pool: retain it to keep it past the frame.
#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>
#include <vector>

class RuntimeFactory {
public:
    using Creator = eng::Ref* (*)();

    static RuntimeFactory* getInstance();

    // False when the name was already registered (the first creator stays).
    bool registRuntime(const std::string& name, Creator creator);
    // A new object of the class, or null when the name is not registered or its init failed.
    eng::Ref* getRuntimeByName(const std::string& name) const;
    // As above, null also when the object is not a T (a logic's name asked for as an effect).
    template <typename T> T* create(const std::string& name) const
    {
        return dynamic_cast<T*>(getRuntimeByName(name));
    }
    bool isRegistered(const std::string& name) const { return _creators.count(name) != 0; }
    // Every registered name, sorted.
    std::vector<std::string> getNames() const;

private:
    RuntimeFactory() = default;
    std::map<std::string, Creator> _creators;
};

// A registration record: constructing one enters the pair into the factory.
class CreateDynamic {
public:
    CreateDynamic(const std::string& name, RuntimeFactory::Creator creator);
};

namespace runtime_detail {
template <typename T> eng::Ref* createAsRef() { return T::createRuntime(); }
template <typename T> T* createRuntime() { return eng::createWith<T>(); }
} // namespace runtime_detail

#define DECLARE_RUNTIME(Class)                                                                                         \
public:                                                                                                                \
    static Class* createRuntime();                                                                                     \
    static CreateDynamic Class##gd;

#define IMPLEMENT_RUNTIME(Class)                                                                                       \
    Class* Class::createRuntime() { return runtime_detail::createRuntime<Class>(); }                                  \
    CreateDynamic Class::Class##gd(#Class, &runtime_detail::createAsRef<Class>);
