// The stable merge sort of record pointers. It never relies on the order
// being transitive (the real fields' tolerance is not: 1.004 = 1.000 and
// 1.000 = 0.996 but 1.004 > 0.996), so every loop is bounded by indexes, not
// by the comparison. It works with whatever buffer it is given, down to none:
// a merge whose shorter run does not fit the buffer splits and rotates.
#pragma once

#include <algorithm>
#include <cstddef>

namespace recordsort
{
template <class T, class Less> void InsertionSort(T* a, size_t n, Less& less)
{
    for (size_t i = 1; i < n; ++i)
    {
        T x = a[i];
        size_t j = i;
        while (j > 0 && less(x, a[j - 1]))
        {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
    }
}

// Merges the sorted runs a[0..n1) and a[n1..n1+n2); on equal elements the
// left run's go first.
template <class T, class Less>
void Merge(T* a, size_t n1, size_t n2, T* buf, size_t cap, Less& less)
{
    while (n1 != 0 && n2 != 0)
    {
        if (!less(a[n1], a[n1 - 1]))
            return; // already in order
        if (n1 + n2 == 2)
        {
            // One element each, out of order (halving would not shrink).
            std::swap(a[0], a[1]);
            return;
        }
        if (n1 <= cap)
        {
            std::copy(a, a + n1, buf);
            T* left = buf;
            T* leftEnd = buf + n1;
            T* right = a + n1;
            T* rightEnd = a + n1 + n2;
            T* out = a;
            while (left != leftEnd && right != rightEnd)
                *out++ = less(*right, *left) ? *right++ : *left++;
            std::copy(left, leftEnd, out);
            return;
        }
        if (n2 <= cap)
        {
            std::copy(a + n1, a + n1 + n2, buf);
            size_t i = n1, j = n2, k = n1 + n2;
            while (i > 0 && j > 0)
                a[--k] = less(buf[j - 1], a[i - 1]) ? a[--i] : buf[--j];
            std::copy(buf, buf + j, a);
            return;
        }
        // Neither run fits: cut the longer one in half, find where its
        // middle falls in the other, rotate the two middle pieces together
        // and merge both sides; the second merge loops here.
        size_t cut1, cut2;
        if (n1 > n2)
        {
            cut1 = n1 / 2;
            cut2 = (size_t)(std::lower_bound(a + n1, a + n1 + n2, a[cut1], less) - (a + n1));
        }
        else
        {
            cut2 = n2 / 2;
            cut1 = (size_t)(std::upper_bound(a, a + n1, a[n1 + cut2], less) - a);
        }
        std::rotate(a + cut1, a + n1, a + n1 + cut2);
        const size_t mid = cut1 + cut2;
        Merge(a, cut1, cut2, buf, cap, less);
        a += mid;
        n1 -= cut1;
        n2 -= cut2;
    }
}

// Sorts a[0..n) stably by less(x, y) ("x goes before y"); buf holds cap
// elements (any size, also 0). (n + 1) / 2 elements give the fastest sort.
template <class T, class Less> void StableSort(T* a, size_t n, T* buf, size_t cap, Less& less)
{
    if (n <= 12)
    {
        InsertionSort(a, n, less);
        return;
    }
    const size_t half = n / 2;
    StableSort(a, half, buf, cap, less);
    StableSort(a + half, n - half, buf, cap, less);
    Merge(a, half, n - half, buf, cap, less);
}
} // namespace recordsort
