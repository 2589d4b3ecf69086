// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"
#include "common/Units.h"
#include "platform/printer/PrinterService.h"

namespace printer {

namespace {
// Upper bound for either paper side, in twips: 200 inches times the twips per inch, matching the
// 200 inches the error message names.
constexpr int kMaxPaperTwips = 200 * units::kTwipsPerInch;
}

// Throws AppError with kInvalidPropertyValue and the source "Printer" at the first rule broken,
// and returns normally otherwise. Copies are checked first, so settings wrong in both ways report
// only the copy count.
void validateSettings(const PrinterSettings& settings) {
    if (settings.copies < kMinCopies || settings.copies > kMaxCopies)
        throw AppError(errors::kInvalidPropertyValue,
                       QStringLiteral("%1 is not a valid number of copies: give a whole number from %2 to %3.")
                           .arg(settings.copies)
                           .arg(kMinCopies)
                           .arg(kMaxCopies),
                       QStringLiteral("Printer"));
    // Zero and negative sides are refused along with ones past the bound; the message shows both
    // sides in inches, divided as double so that fractions of an inch survive.
    const auto badPaper = [](int twips) { return twips <= 0 || twips > kMaxPaperTwips; };
    if (badPaper(settings.paperWidthTwips) || badPaper(settings.paperHeightTwips))
        throw AppError(errors::kInvalidPropertyValue,
                       QStringLiteral("%1 x %2 in is not a paper size that can be printed: each side must be "
                                      "more than 0 and at most 200 inches.")
                           .arg(settings.paperWidthTwips / double(units::kTwipsPerInch))
                           .arg(settings.paperHeightTwips / double(units::kTwipsPerInch)),
                       QStringLiteral("Printer"));
}

} // namespace printer
