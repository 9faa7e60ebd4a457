// The progress bar that long pixel operations advance; a window's progress bar implements it.
#pragma once

namespace app {

class CProgressCtrl {
public:
    virtual ~CProgressCtrl() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetPos(int position) = 0;
};

} // namespace app
