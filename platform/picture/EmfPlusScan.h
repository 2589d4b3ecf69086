// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QRectF>

#include <cstddef>
#include <optional>
#include <span>

namespace picture {

/// What a quick pass over a metafile finds of its EMF+ records.
struct EmfPlusScan {
    bool present = false;          ///< an EMF+ header opens the EMF+ records
    bool dual = false;             ///< the plain records alone draw the whole picture too
    bool intact = true;            ///< every EMF+ record lies whole inside its comment
    bool ended = false;            ///< the EMF+ end-of-file record closes the EMF+ records
    bool unreadableImages = false; ///< images of a kind not drawn here (Windows metafiles)
    std::size_t drawings = 0;      ///< EMF+ records that draw something
    /// Device units: where a dual file's plain records draw (beside the EMF+ records, not handed
    /// over by EmfPlusGetDC), as the bounds in their records say; empty when they say nothing.
    QRectF plainBounds;
    std::size_t plainDrawsAfterGetDc = 0; ///< plain drawing records handed over by EmfPlusGetDC
    double dpiX = 96;                     ///< the resolution the EMF+ records were made for
    double dpiY = 96;
    bool videoDisplay = true; ///< made for a screen (display units are pixels), not a printer

    /// Whether drawing the EMF+ records is the better road: an EMF+-only file always, a dual file
    /// only when its EMF+ part is whole to its end record, draws something and holds nothing that
    /// is not drawn here.
    bool playPlus() const { return present && (!dual || (intact && ended && !unreadableImages && drawings > 0)); }
};

/// The EMF+ records of a metafile that passed checkEmf, without drawing anything.
EmfPlusScan scanEmfPlus(std::span<const std::byte> emf);

/// The EMF+ records carried by a plain comment record, or nothing when it carries none.
std::optional<std::span<const std::byte>> emfPlusRecordsOf(std::span<const std::byte> commentRecord);

} // namespace picture
