#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include "system/Reading.h"

class Settings;

// One notification: its kind's identifier, so that a newer one of the same
// kind replaces the older, and the texts already in the user's language.
struct Notice {
    std::string id;
    std::string title;
    std::string body;
    bool sound = false;
    bool operator==(const Notice&) const = default;
};

// Where notifications go. Nothing is reported back: a refused or unseen
// notification is simply lost.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    virtual void requestPermission() = 0;
    virtual void post(const Notice& notice) = 0;

    // The desktop's notification service on the session bus; with no session
    // bus every notification is dropped. It keeps no schedule, so the
    // repeating reminder is the Notifier's to post when it comes due.
    static std::shared_ptr<NotificationCenter> desktop();
};

// The time now; tests set their own.
using Clock = std::function<QDateTime()>;

// The notifications the application posts, following the notification
// settings as they stand at each call.
class Notifier {
public:
    Notifier(std::shared_ptr<Settings> settings, std::shared_ptr<NotificationCenter> center, Clock clock);

    void ask();
    // Posts at once, with the notification sound while "sounds" is on.
    void post(const std::string& id, const std::string& title, const std::string& body);
    void scanDone(std::int64_t junkBytes);
    void threats(int count);
    // One notification per issue of the reading whose switch is on and that
    // was not notified in the last day.
    void issues(const Reading& reading);
    // Replaces the repeating Smart Vima reminder according to the settings:
    // with it on, the next one is due one interval from now.
    void scheduleReminder();
    // Posts the reminder once its due time has come, however many intervals
    // went by unseen (the program was not running), and moves the due time
    // to the first interval still ahead. The due time is stored, so the
    // reminder outlives the process.
    void remindIfDue();
    // When the reminder is next due; none while it is off or not scheduled.
    std::optional<QDateTime> reminderDue() const;

    // A byte count in the file style, zero written as a number.
    static std::string bytes(std::int64_t count);

private:
    std::int64_t reminderInterval() const;

    std::shared_ptr<Settings> settings_;
    std::shared_ptr<NotificationCenter> center_;
    Clock clock_;
};

// The short sounds that end an action.
enum class Sound { purr, basso, funk, pop, tink, bottle };

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the named sound; an unknown name or a missing device plays nothing.
    virtual void play(const std::string& name) = 0;
};

// Our own short sound files in a folder, "<name>.wav", each read whole when
// the bank is made and played through the default audio output from this
// thread: no sound is ever loading on a thread of its own, so nothing is left
// half-done when the process ends. The application makes one bank at
// start-up, after its application object and before everything that plays a
// sound, and ends it first.
class SoundBank final : public SoundPlayer {
public:
    explicit SoundBank(const std::string& folder);
    // Stops every sound.
    ~SoundBank() override;
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    void play(const std::string& name) override;
    // The names whose files were read as sounds, in order of name.
    std::vector<std::string> loaded() const;

private:
    struct Effects;
    std::unique_ptr<Effects> effects_;
};

// Plays a sound only while "sounds" is on.
class Sounds {
public:
    Sounds(std::shared_ptr<Settings> settings, std::shared_ptr<SoundPlayer> player);
    void play(Sound sound);
    static std::string name(Sound sound);

private:
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<SoundPlayer> player_;
};
