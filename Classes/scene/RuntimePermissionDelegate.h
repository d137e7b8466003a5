#pragma once

// Hears the answer to a runtime permission request.
class RuntimePermissionDelegate {
public:
    virtual ~RuntimePermissionDelegate() = default;
    virtual void onPermissionGrantedResult(int requestCode, bool granted)
    {
        (void)requestCode;
        (void)granted;
    }
};
