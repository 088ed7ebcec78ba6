// The desktop side of never losing work: a timer that writes the modified document to this
// process's recovery file every few minutes (the setting "Settings/AutosaveSeconds", 180 by
// default), the offer at start-up to take back what a crashed or killed session left, and the
// removal of the file on a clean exit.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "document/Recovery.h"

class CMotionDoc;
class CDocHost;

inline constexpr int kMsgRecoverWork = 61720;
inline constexpr const char* kTextRecoverWork =
    "Tarvio Darudu ended last time without saving your work. Recover it?\n"
    "(Yes: recover it, No: discard it, Cancel: ask again next time)";
inline constexpr int kMsgAutosaveFailed = 61721;
inline constexpr const char* kTextAutosaveFailed = "Autosave failed:";

class CAutosave : public QObject {
    Q_OBJECT
public:
    // `failed` gets the reason when an autosave could not be written; the program shows it in
    // the status bar (it is not worth a modal box every few minutes).
    CAutosave(CMotionDoc& doc, CDocHost& host, std::function<void(const std::string&)> failed, QObject* parent = nullptr);

    // Offers every recovery file a gone process left, newest first; Yes takes it as the
    // document, No deletes it, Cancel keeps it for the next start. True when one was taken.
    bool OfferRecovery();
    // One autosave now (what the timer does).
    void SaveNow();
    // The clean exit: this process's recovery file removed, the timer stopped.
    void Finish();

    const CRecovery& Recovery() const { return recovery_; }

private:
    CMotionDoc& doc_;
    CDocHost& host_;
    std::function<void(const std::string&)> failed_;
    CRecovery recovery_;
    QTimer timer_;
};

// The autosave interval from the settings, in seconds (at least 1).
int ReadAutosaveSeconds();
