// PDFium's greyscale render as Qt PDF returns it (ARGB32, not premultiplied,
// transparent where nothing was painted) laid onto white paper.
#pragma once

class QImage;

namespace kirna::pdf {

// Each pixel's grey value (R = G = B in a greyscale render; Qt's qGray
// weights otherwise) composited over white by its alpha, rounded:
// grey * a / 255 + 255 * (255 - a) / 255. Returns a Grayscale8 image of the
// same size; any other input format is converted to ARGB32 first.
QImage grey_on_white(const QImage& argb);

}  // namespace kirna::pdf
