/*
 * Applies control-table rows to the engine. positionOf reads the row's target field by its kind
 * and maps it to a position through the row. write maps a position back through row.valueAt,
 * stores it, then recomputes what the row names. fieldOf gives choices and switches their integer
 * field.
 */
#include "shell/ControlBindings.h"

#include "engine/RelaxedAccess.h"

namespace
{
using Kind = controlTable::Target::Kind;
using controlTable::Recompute;

template <typename Field> void store(Field& field, double value)
{
    // For integer fields the cast truncates toward zero, so 2.7 stores 2.
    relaxedStore(field, static_cast<Field>(value));
}

template <typename Row> std::int32_t* fieldIn(const Row& row, MInstrumentParams& params, MGroup* group)
{
    // The instrument field wins when a row has one; a group row without a group gives null.
    if (row.instrumentField != nullptr)
        return &(params.*row.instrumentField);
    return group != nullptr ? &(group->params.*row.groupField) : nullptr;
}
} // namespace

namespace controlBinding
{
double positionOf(const controlTable::Value& row, const MInstrument& engine, const MGroup* group)
{
    const auto& target = row.target;
    switch (target.kind)
    {
    case Kind::instrumentFloat:
        return row.positionOf(relaxedLoad(engine.params.*target.instrumentFloat));
    case Kind::instrumentInt:
        return row.positionOf(relaxedLoad(engine.params.*target.instrumentInt));
    case Kind::groupFloat:
        return group != nullptr ? row.positionOf(relaxedLoad(group->params.*target.groupFloat)) : 0.0;
    case Kind::pitchBend:
        return row.positionOf(engine.getPitchBend());
    }
    // Reached only for a kind value outside the cases above.
    return 0.0;
}

void write(const controlTable::Value& row, MInstrument& engine, const std::vector<MGroup*>& groups,
           double position)
{
    const auto& target = row.target;
    const double value = row.valueAt(position);
    switch (target.kind)
    {
    case Kind::instrumentFloat:
        store(engine.params.*target.instrumentFloat, value);
        break;
    case Kind::instrumentInt:
        store(engine.params.*target.instrumentInt, value);
        break;
    // Zones are recomputed per group right after its store. The early return means an
    // engineParameters recompute never runs for group rows.
    case Kind::groupFloat:
        for (MGroup* group : groups)
            if (group != nullptr)
            {
                store(group->params.*target.groupFloat, value);
                if (row.recompute == Recompute::groupZones)
                    group->updateZones();
            }
        return;
    case Kind::pitchBend:
        engine.setPitchBend(static_cast<float>(value));
        break;
    }
    // Applies to instrument and pitch bend rows only.
    if (row.recompute == Recompute::engineParameters)
        engine.updateParams();
}

std::int32_t* fieldOf(const controlTable::Choice& row, MInstrumentParams& params, MGroup* group)
{
    return fieldIn(row, params, group);
}

std::int32_t* fieldOf(const controlTable::Switch& row, MInstrumentParams& params, MGroup* group)
{
    return fieldIn(row, params, group);
}
} // namespace controlBinding
