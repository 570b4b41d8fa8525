/*
 * Holds the pressure scaling of one legacy document as a single serializable object: unit codes,
 * factors between Torr and the shown units, ppm settings and short text labels. Each inline setter
 * writes one field and recomputes nothing, so a new unit code leaves the factors and labels as
 * they were until other code brings them in line. The data members are public, so they can also
 * change without passing through a setter.
 */
#pragma once

#include "Archive.h"

class CHead;

// The pressure-units record of a legacy document: the unit pressures were
// shown in and the factors from Torr to it. Unit codes are the record's own
// (2 is mbar and 3 bar here).
class TESSEL_EXPORT CUnits : public CObject
{
    TESSEL_DECLARE_SERIAL(CUnits)

public:
    explicit CUnits(CHead *head);
    ~CUnits() override;
    void Serialize(CArchive &ar) override;

    void SetDefaults();
    void SetUnitsVariables();
    void UpdateRawDataScalFactor();
    void SetUnitsText(const CString &userText);
    int ChangeUnits(const CString &text);
    // Fixed at 0: it asks the user nothing and changes no field.
    int ChangeUnitsByUser() { return 0; }

    void ConvertToNewUnits(float *value);
    void ConvertToPartialUnits(float *value);
    void ConvertToTotalUnits(float *value);
    void ConvertToTorr(float *value);
    // Differs from GetPPMReference by the case of one letter: this one returns a float, that one
    // the stored integer ppmReference.
    float GetPPMreference();
    int IsRelative();
    int IsAutoTracking();

    float GetTotalScaleFactor() { return totalScaleFactor; }
    float GetRawDataScalFctr() { return rawDataScaleFactor; }
    // Reads the same field as GetRawDataScalFctr, since the record stores no separate scale factor
    // for partial pressures.
    float GetPartialScaleFactor() { return rawDataScaleFactor; }
    float GetBackToTorrFactor() { return backToTorrFactor; }
    float GetTorrToTotalUnitsFactor() { return torrToTotalUnitsFactor; }
    float GetTorrToPartialUnitsFactor() { return torrToPartialUnitsFactor; }
    void SetTorrToPartialUnitsFactor(float value) { torrToPartialUnitsFactor = value; }
    void SetTorrToTotalUnitsFactor(float value) { torrToTotalUnitsFactor = value; }
    int GetUnitsTotalType() { return unitsTotalType; }
    void SetUnitsTotalType(int value) { unitsTotalType = value; }
    int GetUnitsPartialType() { return unitsPartialType; }
    void SetUnitsPartialType(int value) { unitsPartialType = value; }
    int GetPPMReference() { return ppmReference; }
    void SetPPMReference(int value) { ppmReference = value; }
    float GetPPMTotal() { return ppmTotal; }
    void SetPPMTotal(float value) { ppmTotal = value; }
    void SetUserName(const CString &name) { userName = name; }
    float GetUserFactor() { return userFactor; }
    void SetUserFactor(float value) { userFactor = value; }
    int GetPressRedOn() { return pressRedOn; }
    void SetPressRedOn(int value) { pressRedOn = value; }
    float GetPressRedFactor() { return pressRedFactor; }
    void SetPressRedFactor(float value) { pressRedFactor = value; }
    void SetReadFromFile(int value) { readFromFile = value; }
    int IsReadFromFile() { return readFromFile; }
    float GetLegacyFactor() { return legacyFactor; }
    void SetLegacyFactor(float value) { legacyFactor = value; }
    // Stores the pointer alone, so the head must outlive its use here or be replaced.
    void SetHead(CHead *value) { head = value; }

    // Ten bytes leave room for nine characters and the terminating zero. labelText returns a view,
    // which owns no bytes, so a caller that keeps the text must copy it.
    char unitsLabel[10] = {};      // the unit shown for partial pressures
    char totalUnitsText[10] = {};  // the name of the total-pressure unit
    qint32 unitsTotalType = 0;     // unit code 0..6
    qint32 unitsPartialType = 0;   // 0 pressure, 1 ppm, 2 ppm with auto-tracking
    CHead *head = nullptr;         // the document's head, not owned
    float torrToTotalUnitsFactor = 0.0f;
    float torrToPartialUnitsFactor = 0.0f;
    float backToTorrFactor = 0.0f;
    float ppmFactor = 0.0f;
    qint32 ppmReference = 0;
    float ppmTotal = 0.0f;
    float ppmFullScale = 0.0f;
    qint32 autoTracking = 0;
    float userFactor = 0.0f;
    CString userName;
    float rawDataScaleFactor = 0.0f;
    float totalScaleFactor = 0.0f;
    float partialSensitivity = 0.0f;
    float totalSensitivity = 0.0f;
    qint32 pressRedOn = 0;
    float pressRedFactor = 0.0f;
    // Starts at 1, which leaves a value unchanged in a product or quotient, while the other
    // factors start at 0.
    float legacyFactor = 1.0f;
    qint32 readFromFile = 0;
    float spareLevel = 0.0f;
    qint32 spareValue = 0;
    CString texts[3];

    // The units label as a text.
    QByteArrayView labelText() const;

private:
    // Private, so outside code has to name a head when it creates a record.
    CUnits();
    void SetDefaultsv23();
    void setTotalUnitsFromCode(const CString &userText);
};
