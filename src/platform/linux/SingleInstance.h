// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace zorelik {

// One running program per settings file and user: a lock file and a local socket in a folder
// only the user can write (see PrivateRuntimeFolder), both named after the key. A second
// start asks the running one to come up and then ends.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    enum class Outcome {
        First,      // this process holds the lock and listens: go on starting
        Activated,  // a running instance was asked to come up: end now
        Failed      // no private folder, or a running instance that does not answer: the
                    // program starts all the same (one instance too many beats no alarms)
    };

    // key: what names the instance (the settings file decided at start). settingsFolder: the
    // folder of the settings file, one place the lock may go (see PrivateRuntimeFolder);
    // empty: key's folder.
    explicit SingleInstance(const QString& key, const QString& settingsFolder = {},
                            QObject* parent = nullptr);
    // Before start(): an instance known by this key too is asked to come up (one that decided
    // on another file for the same settings, such as the file beside the program before its
    // folder turned read-only). This instance listens under its own key only.
    void alsoAsk(const QString& key);
    ~SingleInstance() override;

    // Creates no file until it knows that no instance runs.
    Outcome start();

    QString socketPath() const { return socketPath_; }
    // Why start() failed, worded for the user's error report.
    QString failure() const { return failure_; }

  signals:
    // Another start of the same user asked this instance to come up.
    void activationRequested();

  private:
    bool askRunning(const QString& socketPath);
    bool takeLock();
    bool listenOn();
    void acceptOne();

    QString folder_;
    QString socketPath_;
    QString lockPath_;
    QStringList alsoAsked_;  // the sockets of the other keys
    QString failure_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

// The per-user folder for the lock and the socket, one that leaves `room` characters for a
// socket's name: $XDG_RUNTIME_DIR when it is ours and private; else $XDG_CACHE_HOME/zorelik
// (~/.cache/zorelik), created private; else the settings file's folder; each only when it is
// ours and no one else can write in it. Empty when none can be trusted.
QString PrivateRuntimeFolder(const QString& settingsFolder, qsizetype room = 0);

}  // namespace zorelik
