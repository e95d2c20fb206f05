/*
 * Splits text at each separator and keeps only non-empty pieces, so "a,,b," gives "a" and "b", and
 * an empty text gives no pieces.
 */
#include "system/TextPieces.h"

std::vector<std::string_view> piecesOf(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Using <= lets the piece after the last separator be taken. start then passes text.size() and
    // the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
