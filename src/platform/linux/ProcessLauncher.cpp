#include "platform/linux/ProcessLauncher.h"

#include "platform/linux/ShellWords.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

namespace zorelik {

namespace {

void Complain(const QString& what) {
    std::fprintf(stderr, "zorelik: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
}

void StartDetached(const QString& program, const QStringList& args, const QString& workingDir,
                   const QString& shownName) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        Complain(QStringLiteral("cannot start \"%1\": %2").arg(shownName, process.errorString()));
    }
}

void OpenWithDesktop(const QString& target, const QString& workingDir) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        Complain(QStringLiteral("cannot open \"%1\": xdg-open is not installed").arg(target));
        return;
    }
    StartDetached(opener, {target}, workingDir, target);
}

// "scheme:..." with a scheme of two or more characters (so "C:..." is no URL).
bool LooksLikeUrl(const QString& file) {
    const qsizetype colon = file.indexOf(u':');
    if (colon < 2) return false;
    for (qsizetype k = 0; k < colon; ++k) {
        const char16_t c = file[k].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
        if (!(letter || (k > 0 && other))) return false;
    }
    return true;
}

}  // namespace

void ProcessLauncher::ShellLaunch(const QString& file, const QString& parameters,
                                  const QString& workingDir) {
    if (file.isEmpty()) return;
    const QStringList args = SplitShellWords(parameters);

    // A bare name is a program on PATH first, as at a shell prompt.
    if (!file.contains(u'/')) {
        const QString onPath = QStandardPaths::findExecutable(file);
        if (!onPath.isEmpty()) {
            StartDetached(onPath, args, workingDir, file);
            return;
        }
    }
    // A relative path names a file from where we stand, or else from the working folder.
    QFileInfo info(QDir::current().absoluteFilePath(file));
    if (!info.exists() && !workingDir.isEmpty())
        info = QFileInfo(QDir(workingDir).absoluteFilePath(file));
    if (info.exists()) {
        if (info.isFile() && info.isExecutable()) {
            StartDetached(info.absoluteFilePath(), args, workingDir, file);
        } else {
            // An absolute path, so that a name beginning with "-" is never taken as an option.
            OpenWithDesktop(info.absoluteFilePath(), workingDir);
        }
    } else if (LooksLikeUrl(file)) {
        OpenWithDesktop(file, workingDir);
    } else {
        Complain(QStringLiteral("cannot start \"%1\": no such program or file").arg(file));
    }
}

}  // namespace zorelik
