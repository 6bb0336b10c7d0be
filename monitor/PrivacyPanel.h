#pragma once
// The preferences page's privacy side: the applications never recorded, each of
// which can be recorded again, and how long history is kept. Also the question
// asked before an application goes on the never-record list.

#include <QGroupBox>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;

namespace hw {

class PrivacyControls;

class PrivacyPanel : public QGroupBox {
    Q_OBJECT
public:
    PrivacyPanel(PrivacyControls* privacy, QWidget* parent = nullptr);

    QListWidget* NeverRecordLB() const { return mList; }
    QPushButton* RecordAgainPB() const { return mRecordAgain; }
    QComboBox* KeepHistoryPM() const { return mKeep; }
    void Reload();

private:
    PrivacyControls* mPrivacy;
    QListWidget* mList = nullptr;
    QPushButton* mRecordAgain = nullptr;
    QComboBox* mKeep = nullptr;
};

// The answer to "Never record this application?".
enum class NeverRecordAnswer { Cancel, NeverRecord, NeverRecordAndForget };
using NeverRecordAsker = std::function<NeverRecordAnswer(QWidget* parent, const QString& text)>;
// Tests answer here in place of a user.
NeverRecordAsker& AskNeverRecord();

// Asks, puts the application on the list, and forgets its history when the user
// chose that too. True when the application went on the list.
bool NeverRecordWithQuestion(QWidget* parent, PrivacyControls& privacy, const QString& app);

} // namespace hw
