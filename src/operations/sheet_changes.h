#pragma once
// The pieces every sheet operation is made of: noting what changed, marking the sheet
// modified, and the recalculation with the caller's feedback.

#include "operations/outcome.h"

namespace operations {

// While it lives, the positions whose spill marks the sheet's functions change (when asked to
// redisplay) are noted in the change.
class NotingSpills {
  public:
    explicit NotingSpills(Change& change);
    ~NotingSpills();
    NotingSpills(const NotingSpills&) = delete;
    NotingSpills& operator=(const NotingSpills&) = delete;

  private:
    Change* previous_;
    void (*previousHook_)(int, int);
};

// The sheet differs from the one last saved, loaded or cleared.
void MarkModified();

// One recalculation pass, told through the feedback; every formula is drawn again.
void Recalculate(const Feedback& feedback, Change& change);

}  // namespace operations
