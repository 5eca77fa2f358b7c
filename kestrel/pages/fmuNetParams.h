#pragma once

#include "ParamPage.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Four octets of a dotted IPv4 text; raises EInputError naming the field when the text is not
// four numbers of 0..255.
std::array<int, 4> ParseIPAddress(const QString& text, const QString& fieldName);
// A TCP port of 1..65535; raises EInputError otherwise.
int ParseTCPPort(const QString& text);

// Ethernet, WiFi or RNDIS.
class TfmSelectNetType : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmSelectNetType(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QListWidget* listBox = nullptr;
};

// The address edits and the port shared by the three network pages.
class TfmNetParamsBase : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmNetParamsBase(QWidget* parent, const QString& note, bool withDHCP);

    // The address edits and their labels are enabled exactly when DHCP is off.
    void UpdateView();

    QCheckBox* chkDHCP = nullptr;
    QLineEdit* ipStatic = nullptr;
    QLineEdit* ipMask = nullptr;
    QLineEdit* ipGateway = nullptr;
    QLineEdit* ipDNS = nullptr;
    QLineEdit* edtTCPPort = nullptr;
    QLabel* lblStatic = nullptr;
    QLabel* lblMask = nullptr;
    QLabel* lblGateway = nullptr;
    QLabel* lblDNS = nullptr;
    QLabel* lblNote = nullptr;

protected:
    // Table 16 row 1: address, gateway, mask and DNS from their first fields, and the port.
    void ReadWiredAddresses();
    // Writes an address edit's octets to fields first..first+3 of table 16.
    static void WriteOctets(int firstField, const std::array<int, 4>& octets);
    class QFormLayout* FForm = nullptr;
    bool FWithDHCP;
};

class TfmEthernetParams : public TfmNetParamsBase
{
    Q_OBJECT
public:
    explicit TfmEthernetParams(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;
};

class TfmRNDISParams : public TfmNetParamsBase
{
    Q_OBJECT
public:
    explicit TfmRNDISParams(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;
};

class TfmWiFiParams : public TfmNetParamsBase
{
    Q_OBJECT
public:
    explicit TfmWiFiParams(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLineEdit* edtWiFiSSID = nullptr;
    QLineEdit* edtWiFiPass = nullptr;
};
