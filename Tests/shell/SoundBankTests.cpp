#include <gtest/gtest.h>

#include <memory>

#include "fixtures/ScratchFolder.h"
#include "model/Notifier.h"

// The application's own sounds, loaded on Qt Multimedia's thread. A bank made
// and ended at once, its sounds still loading, waits for them: the process
// then ends cleanly, where a sound left loading crashed it or hung it at exit.
TEST(SoundBank, EndsCleanlyWhileItsSoundsAreStillLoading) {
    for (int round = 0; round < 3; ++round) {
        auto bank = std::make_unique<SoundBank>(VIMA_RESOURCE_DIR "/sounds");
        bank->play("purr");
        bank->play("no such sound");
        bank.reset();
    }
    // A folder without the files plays nothing.
    ScratchFolder empty{"sounds"};
    SoundBank none(empty.path().string());
    none.play("purr");
}
