/*
 * Wraps bit access to the mask fields of the registration data and resets the data before a new
 * round of input. Each helper passes the field to the shared bit routines.
 */
#include "untRegParams.h"

#include "BinUtils.h"

bool IsTaxSystemBitSet(const TRegParams& params, int bit) { return TestBit(params.TaxSystem, bit); }
void SetTaxSystemBit(TRegParams& params, int bit) { SetBit(params.TaxSystem, bit); }
bool IsWorkModeBitSet(const TRegParams& params, int bit) { return TestBit(params.WorkMode, bit); }
void SetWorkModeBit(TRegParams& params, int bit) { SetBit(params.WorkMode, bit); }
void SetAgentBit(TRegParams& params, int bit) { SetBit(params.Agent, bit); }

void ClearRegParams(TRegParams& params)
{
    for (std::string* text : {&params.INN, &params.RNM, &params.User, &params.Cashier, &params.Address,
                              &params.AutomatNumber, &params.TaxOfficeURL, &params.SenderEmail, &params.PayPlace,
                              &params.OFDName, &params.OFDUrl, &params.OFDINN, &params.OFDServer, &params.CashierINN})
        text->clear();
    // kNotChosen is 255, all eight bits of a uint8_t, so an unchosen mask looks like one with
    // every bit set. Compare with kNotChosen before testing single bits.
    for (uint8_t* bits : {&params.TaxSystem, &params.Agent, &params.WorkMode, &params.WorkModeEx})
        *bits = kNotChosen;
    params.ReasonCode = kNotChosen;
    params.FFD = kNotChosen;
    params.OFDPort = 0;
}
