#pragma once

// What the console's window tests share: a presenter that records the
// message boxes and dialogs instead of showing them, a log store on disk, and
// the lookup of a tree node's child.

#include "ConsoleDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

class RecordingPresenter : public ConsoleDialogs::Presenter {
public:
    struct Message {
        ConsoleDialogs::MessageKind kind;
        QString text;
    };

    RecordingPresenter() { ConsoleDialogs::Install(this); }
    ~RecordingPresenter() override { ConsoleDialogs::Install(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void ShowMessage(QWidget*, ConsoleDialogs::MessageKind kind, const QString& text) override
    {
        messages.append({kind, text});
    }
    QString AskSaveFileName(QWidget*, const ConsoleDialogs::SaveFileRequest& request) override
    {
        saveRequests.append(request);
        return saveAnswer;
    }
    void ShowModal(QDialog* dialog) override
    {
        modals.append(dialog);
        dialog->show(); // fills its texts as on screen
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Message& m : messages)
            all.append(m.text);
        return all;
    }
    void clear()
    {
        messages.clear();
        saveRequests.clear();
        modals.clear();
    }

    QList<Message> messages;
    QList<ConsoleDialogs::SaveFileRequest> saveRequests;
    QString saveAnswer;
    QList<QDialog*> modals;
};

// A log store in a temporary folder: LogRoot with its category folders.
class TestStore {
public:
    TestStore() { Q_ASSERT(dir_.isValid()); }

    QString root() const { return dir_.path() + QLatin1Char('/'); }

    void file(const QString& relativePath,
              const QByteArray& content = "[LOGON] Server=\"DC1\" User=\"u\"\r\n[LOGOFF] Server=\"DC1\" User=\"u\"\r\n")
    {
        const QString path = root() + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    void folder(const QString& relativePath) { QDir().mkpath(root() + relativePath); }
    void remove(const QString& relativePath) { QFile::remove(root() + relativePath); }

private:
    QTemporaryDir dir_;
};

// The child of node whose text is text; nullptr when it has none.
inline QTreeWidgetItem* Child(const QTreeWidgetItem* node, const QString& text)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == text)
            return node->child(i);
    }
    return nullptr;
}
