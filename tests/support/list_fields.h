#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <type_traits>

// One field of every element, in the list's order: fields_of(events, &CalendarEvent::title).
// Works for lists of values and of pointers alike.
template <typename Element, typename Member>
auto fields_of(const QList<Element>& list, Member member)
{
    QList<std::decay_t<std::invoke_result_t<Member, const Element&>>> fields;
    for (const Element& element : list)
        fields.append(std::invoke(member, element));
    return fields;
}

// Guards that turn null when their object is deleted, to check what a call destroyed.
template <typename Object>
QList<QPointer<Object>> guarded(const QList<Object*>& objects)
{
    QList<QPointer<Object>> guards;
    for (Object* object : objects)
        guards.append(object);
    return guards;
}
