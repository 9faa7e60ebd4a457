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

// Puts the element in place of the one at the position (0 = head) and returns the one it
// replaced; null, with the list unchanged, when the list has no such position.
template <class List, class T> T* PtrListReplaceAt(List& list, int position, T* element)
{
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    auto at = std::next(list.begin(), position);
    T* old = *at;
    *at = element;
    return old;
}

// The element at the position, which then moves on to the next one; null, with the position
// unchanged, past the end of the list. A walk starts at 0 and stops at null.
template <class List> auto PtrListGetNext(const List& list, int& position) -> typename List::value_type
{
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return *std::next(list.begin(), position++);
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
