/*
 * Builds the link protocol object that matches a protocol number, and holds the length check the
 * protocols share. GetProtocolFactory picks the factory and its Instance makes the protocol on the
 * given port. The parameters go in by reference, so they must live as long as the protocol does.
 */
#include "PrinterProtocol.h"

#include "PrinterProtocol1.h"
#include "PrinterProtocol2.h"
#include "PrinterProtocol3.h"

void TPrinterProtocolBase::CheckCommandLength(const std::string& Data, size_t MaxLength) const
{
    if (Data.size() <= MaxLength)
        return;
    FLogger.Error("Command too long: " + std::to_string(Data.size()) + " bytes");
    RaiseDriverError(E_INVALIDDATA, SInvalidDataFormat);
}

TPrinterProtocolPtr TPrinterProtocolStdFactory::Instance(TSerialPortPtr APort, TConnectionParams& AParams) const
{
    return std::make_shared<TPrinterProtocol>(std::move(APort), AParams);
}

TPrinterProtocolPtr TPrinterProtocol2Factory::Instance(TSerialPortPtr APort, TConnectionParams& AParams) const
{
    return std::make_shared<TPrinterProtocol2>(std::move(APort), AParams);
}

TPrinterProtocolPtr TPrinterProtocol3Factory::Instance(TSerialPortPtr APort, TConnectionParams& AParams) const
{
    return std::make_shared<TPrinterProtocol3>(std::move(APort), AParams);
}

const TPrinterProtocolFactory& GetProtocolFactory(int32_t ProtocolType)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const TPrinterProtocolStdFactory stdFactory;
    static const TPrinterProtocol2Factory factory2;
    static const TPrinterProtocol3Factory factory3;
    switch (ProtocolType) {
    case 1: return factory2;
    case 2: return factory3;
    default: return stdFactory;
    }
}
