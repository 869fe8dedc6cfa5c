#version 120
#extension GL_ARB_draw_instanced : require
// Stream k as a ribbon: the template runs from x = 0 (the stream's head, at
// its position in state texel k) back along the wind; its length grows with
// the wind speed and the stretch, its width is u_streamWidth.
uniform mat4 u_mvpMtx;
uniform vec4 u_blendcolor;
uniform sampler2D s_tex1; // wind
uniform sampler2D s_tex2; // state
uniform vec2 u_forceGridOffset;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridT;
uniform vec2 u_stateTextureDim;
uniform float u_dt;
uniform float u_controlPointCount;
uniform float u_velocityFactor;
uniform float u_stretchFactor;
uniform vec2 u_windRange;
uniform float u_streamWidth;
uniform float u_fadeFactor;
attribute vec3 a_position;
varying vec4 v_color;

void main()
{
    float k = float(gl_InstanceIDARB);
    vec2 texel = vec2(mod(k, u_stateTextureDim.x), floor(k / u_stateTextureDim.x));
    vec4 state = texture2DLod(s_tex2, (texel + 0.5) / u_stateTextureDim, 0.0);
    vec2 cell = (state.xy + u_forceGridOffset) / max(u_forceGridCellsize, 0.001);
    vec2 wind = texture2DLod(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0)), 0.0).xy;
    float speed = length(wind);
    vec2 along = speed > 0.0001 ? wind / speed : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    float len = speed * u_velocityFactor * u_stretchFactor * 0.5;
    vec2 p = state.xy - along * a_position.x * len + across * a_position.y * u_streamWidth * 0.1 * (1.0 - a_position.x);
    float life = clamp(state.z / max(state.w, 0.001), 0.0, 1.0);
    float strength = clamp((speed - u_windRange.x) / max(u_windRange.y - u_windRange.x, 0.001), 0.0, 1.0);
    float fade = min(life, 1.0 - life) / max(u_fadeFactor, 0.001);
    v_color = vec4(1.0, 1.0, 1.0, clamp(fade, 0.0, 1.0) * strength * (1.0 - a_position.x) * 0.5);
    // A stream drawn wholly transparent (dead, calm or faded) leaves the
    // clip volume: the rasteriser drops its triangles instead of blending
    // nothing over every block they cross.
    if (state.x < -50000.0 || !(clamp(fade, 0.0, 1.0) * strength > 0.0)) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    gl_Position = u_mvpMtx * vec4(p, a_position.z, 1.0);
}
