/*
 * Declares a component whose curve setters each pair a member with the name of a material
 * parameter and leave the work to curve(). The apply factor has a setter of its own, since it
 * alone depends on whether the component is active.
 */
#pragma once

#include "components/rendering/shaders/ColorAndLightShader.h"

namespace KRN {

// The seven parameters of a filmic tone-mapping curve (written also while
// off) and the factor "tonemap" with which the curve is applied (0 while off).
class TonemapFilmic : public ColorAndLightShader {
    KRN_COMPONENT(TonemapFilmic, ColorAndLightShader, 0)
public:
    struct Def : ColorAndLightShader::Def {
        // The member initialisers below repeat these values, but init copies Def over the members
        // at Allocated, so this is where a default takes effect.
        float shoulderStrength = 0.22f;
        float linearStrength = 0.3f;
        float linearWhitePoint = 11.2f;
        float toeDenimonator = 0.3f;
        float toeNumerator = 0.01f;
        float toeStrength = 0.2f;
        float linearAngle = 0.1f;
        float applyFactor = 1.0f;
    };
    static void declareProperties(ComponentProperties<TonemapFilmic>& p);

    void init(void* data, InitStage::Enum stage) override;
    void setActive(bool active) override;

    float shoulderStrength() const { return m_shoulderStrength; }
    float linearStrength() const { return m_linearStrength; }
    float linearAngle() const { return m_linearAngle; }
    float toeStrength() const { return m_toeStrength; }
    float toeNumerator() const { return m_toeNumerator; }
    float toeDenimonator() const { return m_toeDenimonator; }
    float linearWhitePoint() const { return m_linearWhitePoint; }
    float applyFactor() const { return m_applyFactor; }
    // The string must match the material's parameter exactly: a name the material lacks is
    // skipped, and the value would then change only in the component.
    void setShoulderStrength(float value) { curve(m_shoulderStrength, value, "filmicTMShoulderStrength"); }
    void setLinearStrength(float value) { curve(m_linearStrength, value, "filmicTMLinearStrength"); }
    void setLinearAngle(float value) { curve(m_linearAngle, value, "filmicTMLinearAngle"); }
    void setToeStrength(float value) { curve(m_toeStrength, value, "filmicTMToeStrength"); }
    void setToeNumerator(float value) { curve(m_toeNumerator, value, "filmicTMToeNumerator"); }
    // The parameter is spelt differently from the member and the property, so the strings can't be
    // derived from one another.
    void setToeDenimonator(float value) { curve(m_toeDenimonator, value, "filmicTMToeDenominator"); }
    void setLinearWhitePoint(float value) { curve(m_linearWhitePoint, value, "filmicTMLinearWhitePoint"); }
    void setApplyFactor(float value);

private:
    // For the seven curve values only; the apply factor must not go through here, as it would then
    // be written while off.
    void curve(float& member, float value, const char* parameter);

    float m_shoulderStrength = 0.22f;
    float m_linearStrength = 0.3f;
    float m_linearWhitePoint = 11.2f;
    float m_toeDenimonator = 0.3f;
    float m_toeNumerator = 0.01f;
    float m_toeStrength = 0.2f;
    float m_linearAngle = 0.1f;
    float m_applyFactor = 1.0f;
};

} // namespace KRN
