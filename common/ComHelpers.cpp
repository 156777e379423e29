/*
 * Wraps COM runtime calls so that callers get booleans, result codes and sentences. Registration
 * goes from the cheapest test to the costliest: does the ProgID resolve already, are folder and
 * file name acceptable, is the file found, and only then is the library loaded and registered.
 * Each failure returns before the next step. The restriction list is separate from this and checks
 * each value's type before copying it.
 */
#include "common/ComHelpers.h"

#include "platform/com/ComRuntime.h"
#include "platform/com/Registration.h"

#include <QDir>

namespace
{

// The types VariantCopy accepts: the automation base types, alone or as an
// array or reference; VT_VARIANT, VT_EMPTY and VT_NULL only in their own
// places.
bool IsValidVariantType(VARTYPE vt)
{
    // An array of VT_I4 (0x2003) splits into base 3 and modifier 0x2000; a VT_VECTOR bit stays
    // among the modifiers and is refused.
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE modifiers = vt & ~VT_TYPEMASK;
    if ((modifiers & ~(VT_ARRAY | VT_BYREF)) != 0)
        return false;
    if (base == VT_EMPTY || base == VT_NULL)
        return modifiers == 0;
    // Must come before the range test: VT_VARIANT is 12, inside VT_I2 (2) to VT_DECIMAL (14),
    // which would accept it without a modifier.
    if (base == VT_VARIANT)
        return modifiers != 0;
    return (base >= VT_I2 && base <= VT_DECIMAL) || (base >= VT_I1 && base <= VT_UINT) ||
           base == VT_RECORD;
}

void SetError(QString* errorText, const QString& text)
{
    if (errorText != nullptr)
        *errorText = text;
}

} // namespace

bool IsProgIdRegistered(const QString& name)
{
    CLSID clsid;
    if (name.startsWith(QLatin1Char('{')))
        return GuidFromString(name, &clsid);
    return SUCCEEDED(CLSIDFromProgID(name, &clsid));
}

bool EnsureComServerRegistered(const QString& progId, const QString& libraryFileName,
                               const QString& programFolder, QString* errorText)
{
    // Clears a sentence left by an earlier call, so success returns no old error.
    SetError(errorText, QString());
    if (IsProgIdRegistered(progId))
        return true;
    if (!QDir::isAbsolutePath(programFolder))
    {
        SetError(errorText, QStringLiteral("The program folder \"%1\" is not an absolute path.")
                                .arg(programFolder));
        return false;
    }
    if (libraryFileName.contains(QLatin1Char('/')))
    {
        SetError(errorText, QStringLiteral("The component \"%1\" must be named without a folder.")
                                .arg(libraryFileName));
        return false;
    }
    const QString libraryPath = FindServerLibrary(libraryFileName, {programFolder});
    if (libraryPath.isEmpty())
    {
        SetError(errorText, QStringLiteral("The component \"%1\" cannot be found in \"%2\".")
                                .arg(libraryFileName, programFolder));
        return false;
    }
    return SUCCEEDED(LoadLibraryAndRegister(libraryPath, errorText));
}

void FreeUnusedComLibraries()
{
    CoFreeUnusedLibrariesEx(0, 0);
}

HRESULT BuildRestrictionArray(const std::vector<_variant_t>& list, std::vector<_variant_t>& out)
{
    out.assign(list.size(), _variant_t());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (!IsValidVariantType(list[i].vt))
            return DISP_E_BADVARTYPE;
        out[i] = list[i];
    }
    return S_OK;
}
