#pragma once

// The tag both helpers put on the screen-lock layer, so each sees the other's lock.
constexpr int kLockLayerTag = 34817;
