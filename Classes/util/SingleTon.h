#pragma once

// One function-static instance of T, built on first use.
template <typename T>
class SingleTon {
public:
    static T* getInstance()
    {
        static T instance;
        return &instance;
    }

protected:
    SingleTon() = default;
    virtual ~SingleTon() = default;
    SingleTon(const SingleTon&) = delete;
    SingleTon& operator=(const SingleTon&) = delete;
};
