#include "app/Autosave.h"

#include <unistd.h>

#include <QSettings>

#include "app/Settings.h"
#include "document/DocHost.h"
#include "document/Document.h"

int ReadAutosaveSeconds() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    bool ok = false;
    const int seconds = s.value("Settings/AutosaveSeconds", 180).toInt(&ok);
    return ok && seconds >= 1 ? seconds : 180;
}

CAutosave::CAutosave(CMotionDoc& doc, CDocHost& host, std::function<void(const std::string&)> failed, QObject* parent)
    : QObject(parent), doc_(doc), host_(host), failed_(std::move(failed)), recovery_(RecoveryFolder(), getpid()) {
    timer_.setInterval(ReadAutosaveSeconds() * 1000);
    connect(&timer_, &QTimer::timeout, this, &CAutosave::SaveNow);
    timer_.start();
}

bool CAutosave::OfferRecovery() {
    std::vector<RecoveryFile> files = recovery_.Orphans();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        switch (host_.AskYesNoCancel(kMsgRecoverWork, kTextRecoverWork)) {
            case Answer::kYes: {
                std::string why;
                if (!doc_.RecoverFrom(it->project, it->originalPath, &why)) {
                    host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, it->project, why);
                    break;  // kept: the file may still be opened by hand
                }
                RemoveRecovery(*it);
                // What was taken back is at once this session's to lose.
                SaveNow();
                return true;
            }
            case Answer::kNo: RemoveRecovery(*it); break;
            case Answer::kCancel: return false;
        }
    }
    return false;
}

void CAutosave::SaveNow() {
    // Writing the project image touches the scene, which a worker is copying: the next turn
    // saves what there is then.
    if (doc_.SceneLent()) return;
    std::string why;
    if (!recovery_.Autosave(doc_, &why) && failed_) failed_(why);
}

void CAutosave::Finish() {
    timer_.stop();
    recovery_.Discard();
}
