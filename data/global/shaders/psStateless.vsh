#version 120
#extension GL_ARB_draw_instanced : require
// A stateless particle: instance k reads noise texel k and works out where
// it is from the time since the effect started. Emission is k / rate after
// the start; a negative duration loops every particle over its lifetime,
// otherwise particles born after the duration never show.
//
// Every stateless material uses this program; what a material's shader does
// not declare stays 0 here: no path points (the spawn area is the system's
// size), no wind (the wind strength u_forceFactor + u_forceGridT is 0).
// On a path, particle k starts on segment k mod m at k / (count - 1) along it,
// and with u_spawnInArea between there and the path's centre; the noise
// channels pick what the CPU's baking picks (angle and scale b, excentricity
// g, colour the mean of r, g and b, area a).
uniform mat4 u_mvpMtx;
uniform vec4 u_blendcolor;
uniform sampler2D u_texture;
uniform float time;
uniform vec2 u_noiseTextureDim;
uniform vec2 u_angularVelocityRangeRad;
uniform float u_duration;
uniform float u_emissionRate;
uniform vec2 u_excentricityRange;
uniform vec2 u_force;
uniform vec2 u_lifetimeRange;
uniform float u_mass;
uniform vec2 u_scaleRange;
uniform vec2 u_targetScaleRange;
uniform vec4 u_spawnPosRange;
uniform float u_spawnTime;
uniform vec4 u_velocityRange;
uniform float u_particlesInSystem;
uniform vec2 u_angularRangeRad;
uniform int u_centrifugal;
uniform float u_colorVariation;
uniform int u_fadeOut;
uniform int u_reverse;
uniform vec2 u_pathPoints[32];
uniform int u_numPathPoints;
uniform int u_closed;
uniform int u_spawnInArea;
uniform vec2 u_pathCenter;
uniform sampler2D s_tex1;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridOffset;
uniform float u_forceFactor;
uniform float u_forceGridT;
attribute vec3 a_position;
varying vec4 v_color;

vec4 noiseAt(float k)
{
    float w = max(u_noiseTextureDim.x, 1.0);
    vec2 texel = vec2(mod(k, w) + 0.5, floor(k / w) + 0.5);
    return texture2DLod(u_texture, texel / max(u_noiseTextureDim, vec2(1.0)), 0.0);
}

void main()
{
    float k = float(gl_InstanceIDARB);
    vec4 n = noiseAt(k);
    vec4 n2 = noiseAt(k + u_particlesInSystem);
    float life = max(mix(u_lifetimeRange.x, u_lifetimeRange.y, n.r), 0.001);
    float birth = k / max(u_emissionRate, 0.001);
    float since = time - u_spawnTime - birth;
    bool shown = since >= 0.0 && (u_duration < 0.0 || birth <= u_duration);
    float age = u_duration < 0.0 ? mod(since, life) : since;
    shown = shown && age <= life;
    if (u_reverse != 0)
        age = life - age;
    float t = age / life;

    vec2 start = vec2(mix(u_spawnPosRange.x, u_spawnPosRange.y, n2.g), mix(u_spawnPosRange.z, u_spawnPosRange.w, n2.b));
    if (u_numPathPoints >= 2) {
        int n1 = u_numPathPoints;
        float segments = float(u_closed != 0 ? n1 : n1 - 1);
        int seg = int(mod(k, segments));
        int next = seg + 1 >= n1 ? 0 : seg + 1;
        float along = u_particlesInSystem < 2.0 ? k : k / (u_particlesInSystem - 1.0);
        start = mix(u_pathPoints[seg], u_pathPoints[next], along);
        if (u_spawnInArea != 0)
            start = u_pathCenter + n.a * (start - u_pathCenter);
    }
    vec2 velocity = vec2(mix(u_velocityRange.x, u_velocityRange.y, n2.a), mix(u_velocityRange.z, u_velocityRange.w, n2.r));
    vec2 accel = u_force / max(u_mass, 0.001);
    float wind = u_forceFactor + u_forceGridT;
    if (wind != 0.0 && u_forceGridCellsize > 0.0) {
        vec2 cell = (start + u_forceGridOffset) / u_forceGridCellsize;
        accel += wind * texture2DLod(s_tex1, cell / max(u_forceGridTextureDim, vec2(1.0)), 0.0).xy;
    }
    vec2 pos = start + velocity * age + 0.5 * accel * age * age;

    float angle = mix(u_angularRangeRad.x, u_angularRangeRad.y, n.b) +
                  mix(u_angularVelocityRangeRad.x, u_angularVelocityRangeRad.y, n2.b) * age;
    if (u_centrifugal != 0)
        angle += atan(start.x, start.y);
    float scale = mix(u_scaleRange.x, u_scaleRange.y, n.b);
    if (u_targetScaleRange != vec2(0.0))
        scale = mix(scale, mix(u_targetScaleRange.x, u_targetScaleRange.y, n2.a), t);
    float ex = mix(u_excentricityRange.x, u_excentricityRange.y, n.g);
    vec2 p = vec2(a_position.x + ex, a_position.y);
    float c = cos(angle), s = sin(angle);
    vec2 local = scale * vec2(c * p.x + s * p.y, -s * p.x + c * p.y) + pos;

    v_color = vec4(1.0);
    if (u_colorVariation > 0.0)
        v_color.rgb *= (n.r + n.g + n.b) / 3.0 * u_colorVariation;
    if (u_fadeOut != 0)
        v_color.a = 1.0 - t;
    gl_Position = shown ? u_mvpMtx * vec4(local, a_position.z, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
