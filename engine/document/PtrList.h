// Helpers over a list of pointers, kept in order (the layer stack, the channel list): insert,
// remove, move and find by position. Each element is listed at most once. Find, remove and move
// serve any sequence container of pointers (std::list or std::vector).
#pragma once

#include <algorithm>
#include <iterator>
#include <list>

namespace engine {

template <class List, class T> int PtrListIndexOf(const List& list, const T* element)
{
    auto at = std::find(list.begin(), list.end(), element);
    return at == list.end() ? -1 : static_cast<int>(std::distance(list.begin(), at));
}

// Before `before`, or at the tail when it is null. False when the element is already listed
// or `before` is given but not listed.
template <class List, class T> bool PtrListInsertBefore(List& list, T* element, T* before)
{
    if (PtrListIndexOf(list, element) >= 0)
        return false;
    auto at = before ? std::find(list.begin(), list.end(), before) : list.end();
    if (before && at == list.end())
        return false;
    list.insert(at, element);
    return true;
}

template <class List, class T> bool PtrListRemove(List& list, const T* element)
{
    auto at = std::find(list.begin(), list.end(), element);
    if (at == list.end())
        return false;
    list.erase(at);
    return true;
}

// Before the element at the position (0 = head); at the tail when the list is shorter.
template <class T> void PtrListInsertAt(std::list<T*>& list, T* element, int position)
{
    auto at = list.begin();
    for (int i = 0; i < position && at != list.end(); ++i)
        ++at;
    list.insert(at, element);
}

// Removes the element and puts it back before `before` (the tail when null).
template <class List, class T> bool PtrListMoveBefore(List& list, T* element, T* before)
{
    if (before && PtrListIndexOf(list, before) < 0)
        return false;
    if (element == before)
        return true; // already where it is asked to be
    if (!PtrListRemove(list, element))
        return false;
    list.insert(before ? std::find(list.begin(), list.end(), before) : list.end(), element);
    return true;
}

// Removes the element and puts it back after `after` (the head when null).
template <class List, class T> bool PtrListMoveAfter(List& list, T* element, T* after)
{
    if (after && PtrListIndexOf(list, after) < 0)
        return false;
    if (element == after)
        return true;
    if (!PtrListRemove(list, element))
        return false;
    list.insert(after ? std::next(std::find(list.begin(), list.end(), after)) : list.begin(), element);
    return true;
}

// The element after `element` (the head when it is null); null when it is the last or not listed.
template <class List, class T> T* PtrListNextAfter(const List& list, const T* element)
{
    if (!element)
        return list.empty() ? nullptr : list.front();
    auto at = std::find(list.begin(), list.end(), element);
    return at == list.end() || std::next(at) == list.end() ? nullptr : *std::next(at);
}

} // namespace engine
