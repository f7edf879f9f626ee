#pragma once

#include "base/setting_values.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace vantrel {

class CPictureList;

// Byte-wise comparison of 8-bit texts (bytes unsigned, so capitals come before small letters);
// <0, 0 or >0.
int CompareSortText(QByteArrayView a, QByteArrayView b);

// The leading decimal digits of a text as a number, accumulated modulo 2^32; 0 when it does not
// start with a digit.
std::uint32_t LeadingDecimal(QStringView text);

// The display position of every picture (indexed like the list) for a keyed order (Path, Name,
// Date or Size): the pictures sorted by their keys, pictures with equal keys taking consecutive
// positions in list order. Descending reverses the comparison, not the order of equal keys.
// Any other sort type gives an empty result.
std::vector<std::int32_t> SortPositions(const CPictureList& pictures, std::int32_t sortType, bool descending);

}  // namespace vantrel
