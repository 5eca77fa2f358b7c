#pragma once

#include "LineAssembler.h"
#include "untPages.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// "Tillwatch": the receiving side of the cash-monitoring system. Listens on a TCP or UDP port,
// shows the text that registers send, counts its lines and saves it to a file.
class TfmTillwatch : public TPage
{
    Q_OBJECT
public:
    explicit TfmTillwatch(QWidget* owner = nullptr);
    ~TfmTillwatch() override;
    // The port now listened on (0 when closed).
    quint16 ListeningPort() const;
    int64_t LineCount() const { return FLineCount; }

    QPlainTextEdit* Memo;
    QRadioButton* rbTCP;
    QRadioButton* rbUDP;
    QLineEdit* edtPort;
    QPushButton* btnOpenPort;
    QPushButton* btnClosePort;
    QPushButton* btnClear;
    QPushButton* btnSaveData;
    QCheckBox* chbShowData;
    QCheckBox* chbCP866;
    QLabel* lblLineCount;
    // Looks for TCP lines that waited out the quiet time; runs while one is unfinished.
    QTimer* QuietTimer;

    // The memo keeps at most this many lines; older lines leave at the top.
    static constexpr int kMaxMemoLines = 100000;
    // A TCP line without its line end is shown after this many milliseconds without more data
    // (measured on the tick count of the user-interface services).
    static constexpr uint32_t kQuietMs = 200;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateControls();
    // The two listeners, created at the first "Открыть порт".
    void CreateListeners();
    void btnOpenPortClick();
    void btnClosePortClick();
    void btnSaveDataClick();
    void ClientConnected();
    void ClientData(QTcpSocket* socket);
    void ClientClosed(QTcpSocket* socket);
    void QuietTimerTimer();
    void DatagramsArrived();
    // Shows and counts received lines (raw bytes without their line ends).
    void ServerData(const std::vector<std::string>& lines);
    QString GetLineData(const std::string& line) const;
    void CloseClients();
    void btnClearClick();

    QTcpServer* FTCPServer = nullptr;
    QUdpSocket* FUDPServer = nullptr;
    bool FFontSet = false;
    // The memo shows one received empty line, which its empty document cannot tell from none.
    bool FBlankLineShown = false;
    std::map<QTcpSocket*, TLineAssembler> FClients;
    int64_t FLineCount = 0;
};
