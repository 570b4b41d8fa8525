/*
 * Keeps the chosen pressure units and turns them into a label and the factors that convert values
 * from and to Torr. The choice is two codes, one for the total unit and one for plain or ppm
 * display; ChangeUnits sets them from a text, and SetUnitsVariables then derives everything else.
 * Raw data scaling comes from the sensitivities of the head, a shared pointer, and is refreshed at
 * the end of that path.
 */
#include "Units.h"

#include "Head.h"

#include <cstring>

TESSEL_IMPLEMENT_SERIAL(CUnits, CObject, 1)

namespace {
// Torr-to-partial-units factors above this, or not above 0, are not kept.
constexpr double largestPartialFactor = 1.0e21;
// One past the last code in unitCodes, so it also serves as the bound for loops and range checks
// on that table.
constexpr int userUnitCode = 6;
constexpr int userUnitNameLength = 9;

// The row's position is the code kept in unitsTotalType, so rows must not be reordered. Keys are
// in lower case because ChangeUnits lowers its text before comparing.
struct UnitCode
{
    const char *text;      // total units text
    const char *changeKey; // the text ChangeUnits takes for it
    float factor;          // Torr to the unit
};

// Codes 0 to 5; 4 (ion current) takes its factor from the head.
constexpr UnitCode unitCodes[] = {
    {"Torr", "torr", 1.0f},       {"mTorr", "mtorr", 1000.0f},     {"mbar", "mbar", 1.33322f},
    {"bar", "bar", 0.00133322f}, {"Amps", "amps", 0.0f}, {"Pa", "pascal", 133.322f},
};
constexpr int ionCurrentCode = 4;
} // namespace

CUnits::CUnits() = default;

CUnits::CUnits(CHead *head)
    : head(head)
{
}

CUnits::~CUnits() = default;

// The exchange order is the record layout for both directions; everything after the IsLoading test
// repairs a record just read.
void CUnits::Serialize(CArchive &ar)
{
    ar.exchangeText(unitsLabel);
    ar.exchange(unitsTotalType);
    ar.exchange(rawDataScaleFactor);
    ar.exchange(backToTorrFactor);
    ar.exchange(torrToTotalUnitsFactor);
    ar.exchange(totalScaleFactor);
    const qint64 headOffset = ar.offset();
    ar.exchangeObject(head);
    // The factors are computed from the head later; a record without one
    // cannot stand.
    if (ar.IsLoading() && !head)
        ar.fail(CArchiveException::MissingObject, headOffset);
    ar.exchange(spareLevel);
    ar.exchange(pressRedOn);
    ar.exchange(ppmReference);
    ar.exchange(autoTracking);
    ar.exchange(unitsPartialType);
    ar.exchange(spareValue);
    ar.exchange(pressRedFactor);
    ar.exchange(userFactor);
    ar.exchange(ppmTotal);
    ar.exchange(ppmFullScale);
    ar.exchange(torrToPartialUnitsFactor);
    ar.exchange(userName);
    ar.exchangeText(totalUnitsText);
    ar.exchangeArray(texts);
    if (!ar.IsLoading())
        return;

    // A record without a total units text gets the defaults and freshly derived factors. This
    // comes before the range check below, so that the new factor is checked too.
    if (totalUnitsText[0] == '\0') {
        SetDefaultsv23();
        SetUnitsVariables();
    }
    pressRedFactor = 1.0f;
    if (pressRedOn != 0 && pressRedOn != 1)
        pressRedOn = 0;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (double(torrToPartialUnitsFactor) > largestPartialFactor || !(torrToPartialUnitsFactor > 0.0f))
        torrToPartialUnitsFactor = 1.0f;
}

// Bounds the length by the array size, since a label may fill it without a terminator.
QByteArrayView CUnits::labelText() const
{
    return QByteArrayView(unitsLabel, qsizetype(strnlen(unitsLabel, sizeof unitsLabel)));
}

void CUnits::SetDefaults()
{
    pressRedFactor = 1.0f;
    pressRedOn = 0;
    unitsTotalType = 0;
    // The label must be set before SetDefaultsv23, which copies it into totalUnitsText.
    setText(unitsLabel, "Torr");
    backToTorrFactor = 1.0f;
    SetDefaultsv23();
    SetUnitsVariables();
}

void CUnits::SetDefaultsv23()
{
    unitsPartialType = 0;
    setText(totalUnitsText, labelText());
    ppmTotal = 1.0f;
    ppmReference = 40;
    ppmFullScale = 1.0e6f;
    autoTracking = 0;
    userName = "-";
    userFactor = 1.0f;
    pressRedFactor = 1.0f;
}

// Codes outside the known range leave the present text as it is. The argument matters only for the
// user unit and is cut to userUnitNameLength.
void CUnits::setTotalUnitsFromCode(const CString &userText)
{
    if (unitsTotalType >= 0 && unitsTotalType < userUnitCode)
        setText(totalUnitsText, unitCodes[unitsTotalType].text);
    else if (unitsTotalType == userUnitCode)
        setText(totalUnitsText, userText.left(userUnitNameLength));
}

// The total unit is settled first because the partial factors build on it. With code 2 and partial
// type 0, the label is "mbar", the factor 1.33322 and backToTorrFactor about 0.75.
void CUnits::SetUnitsVariables()
{
    setTotalUnitsFromCode(userName);
    if (unitsTotalType == ionCurrentCode) {
        // Without a head the factor stays as it is.
        if (head)
            torrToTotalUnitsFactor = head->GetPartPresSensFact();
    } else if (unitsTotalType >= 0 && unitsTotalType < userUnitCode) {
        torrToTotalUnitsFactor = unitCodes[unitsTotalType].factor;
    } else if (unitsTotalType == userUnitCode) {
        torrToTotalUnitsFactor = userFactor;
    }

    switch (unitsPartialType) {
    case 0:
        std::memcpy(unitsLabel, totalUnitsText, sizeof unitsLabel);
        torrToPartialUnitsFactor = torrToTotalUnitsFactor;
        break;
    case 1:
        setText(unitsLabel, "ppm");
        ppmFactor = ppmTotal / torrToTotalUnitsFactor;
        torrToPartialUnitsFactor = 1.0e6f / ppmTotal;
        break;
    case 2:
        setText(unitsLabel, autoTracking ? "ppm*" : "ppm");
        break;
    default:
        break;
    }
    backToTorrFactor = 1.0f / torrToPartialUnitsFactor;
    UpdateRawDataScalFactor();
}

void CUnits::UpdateRawDataScalFactor()
{
    // Without a head there is nothing to compute the factors from.
    if (!head)
        return;
    float partial = head->GetPartPresSensFact();
    // A zero sensitivity is replaced by the head's default, because it is the divisor below.
    if (partial == 0.0f)
        partial = head->GetDefaultPartPressSF();
    partialSensitivity = partial;
    rawDataScaleFactor = 1.0e-16f / partial;

    const float total = head->GetTotPresSensFactor();
    // Here a zero gives a scale factor of 0 instead of a division, while the default is still
    // recorded as the sensitivity.
    if (total == 0.0f) {
        totalSensitivity = head->GetDefaultTotPressSF();
        totalScaleFactor = 0.0f;
    } else {
        totalSensitivity = total;
        totalScaleFactor = 1.0e-16f / total;
    }
}

// Refreshes the texts, backToTorrFactor and raw data scaling, but leaves both Torr factors
// untouched, unlike SetUnitsVariables.
void CUnits::SetUnitsText(const CString &userText)
{
    setTotalUnitsFromCode(userText);
    if (unitsPartialType == 0)
        std::memcpy(unitsLabel, totalUnitsText, sizeof unitsLabel);
    else if (unitsPartialType == 1 || unitsPartialType == 2)
        setText(unitsLabel, "ppm");
    backToTorrFactor = 1.0f / torrToPartialUnitsFactor;
    UpdateRawDataScalFactor();
}

// Matches without regard to case. "ppm" keeps the total unit already chosen, and any other unknown
// text becomes the user unit's name, whose factor is the userFactor held at that time.
int CUnits::ChangeUnits(const CString &text)
{
    const QByteArray key = text.toLower();
    int code = -1;
    for (int i = 0; i < userUnitCode; ++i) {
        if (key == unitCodes[i].changeKey)
            code = i;
    }
    if (code >= 0) {
        unitsTotalType = code;
        unitsPartialType = 0;
    } else if (key == "ppm") {
        unitsPartialType = 1;
    } else {
        unitsTotalType = userUnitCode;
        unitsPartialType = 0;
        userName = text;
    }
    SetUnitsVariables();
    return 1;
}

void CUnits::ConvertToNewUnits(float *value)
{
    *value *= torrToPartialUnitsFactor;
}

void CUnits::ConvertToPartialUnits(float *value)
{
    ConvertToNewUnits(value);
}

void CUnits::ConvertToTotalUnits(float *value)
{
    *value *= torrToTotalUnitsFactor;
}

void CUnits::ConvertToTorr(float *value)
{
    *value *= 1.0f / torrToPartialUnitsFactor;
}

// For partial type 1 the product gives back ppmTotal, as ppmFactor was divided by the same total
// factor. For type 2 a ppmFullScale of 1.0e5 multiplies the result by 10.
float CUnits::GetPPMreference()
{
    float reference = torrToTotalUnitsFactor * ppmFactor;
    if (unitsPartialType == 2)
        reference *= 1.0e6f / ppmFullScale;
    return reference;
}

int CUnits::IsRelative()
{
    return unitsPartialType != 0 ? 1 : 0;
}

int CUnits::IsAutoTracking()
{
    return unitsPartialType == 2 && autoTracking != 0 ? 1 : 0;
}
