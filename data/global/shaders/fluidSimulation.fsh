// One program for every fluid pass, chosen by u_callFunction:
// 0 seed, 10 force, 20 velocity solver, 30 density update, 50 vorticity,
// 60 vorticity confinement. Velocities are in cells per step.
uniform sampler2D u_field_tex;
uniform sampler2D u_smokeDensity_tex;
uniform sampler2D u_obstacle_tex;
uniform sampler2D u_phi_n_hat_tex;
uniform sampler2D u_phi_n1_hat_tex;
uniform sampler2D u_vorticity_tex;
uniform sampler2D u_initialValue_tex;
uniform sampler2D u_base_tex;
uniform int u_callFunction;
uniform float u_velocityToQuantityTcScale;
uniform float u_vortConfinementScale;
uniform float u_dt;
uniform vec3 u_posAndRadius;
uniform float u_oldValScale;
uniform vec4 u_val;
uniform int u_forceMode;
uniform vec2 u_texSize;
uniform vec2 u_fieldTexStep;
uniform vec2 u_smokeTexStep;
varying vec2 v_tc;

float openAt(vec2 tc) { return 1.0 - texture2D(u_obstacle_tex, tc).r; }

void main()
{
    if (u_callFunction == 0) {
        // The logo's red channel is the starting density.
        gl_FragColor = vec4(texture2D(u_initialValue_tex, v_tc).r, 0.0, 0.0, 1.0);
    } else if (u_callFunction == 10) {
        vec4 old = texture2D(u_base_tex, v_tc) * u_oldValScale;
        vec2 d = (v_tc - u_posAndRadius.xy) * u_texSize;
        float r = max(u_posAndRadius.z, 0.001);
        float w = exp(-dot(d, d) / (r * r)) * openAt(v_tc);
        if (u_forceMode == 1)
            gl_FragColor = vec4(old.xy + u_val.xy * w, 0.0, 1.0);
        else
            gl_FragColor = vec4(min(old.r + u_val.x * w, 4.0), 0.0, 0.0, 1.0);
    } else if (u_callFunction == 50) {
        vec2 dx = vec2(u_fieldTexStep.x, 0.0);
        vec2 dy = vec2(0.0, u_fieldTexStep.y);
        float curl = 0.5 * ((texture2D(u_field_tex, v_tc + dx).y - texture2D(u_field_tex, v_tc - dx).y) -
                            (texture2D(u_field_tex, v_tc + dy).x - texture2D(u_field_tex, v_tc - dy).x));
        gl_FragColor = vec4(curl, 0.0, 0.0, 1.0);
    } else if (u_callFunction == 60) {
        vec2 dx = vec2(u_fieldTexStep.x, 0.0);
        vec2 dy = vec2(0.0, u_fieldTexStep.y);
        float w = texture2D(u_vorticity_tex, v_tc).r;
        vec2 grad = 0.5 * vec2(abs(texture2D(u_vorticity_tex, v_tc + dx).r) - abs(texture2D(u_vorticity_tex, v_tc - dx).r),
                               abs(texture2D(u_vorticity_tex, v_tc + dy).r) - abs(texture2D(u_vorticity_tex, v_tc - dy).r));
        vec2 n = grad / (length(grad) + 1e-5);
        vec2 v = texture2D(u_field_tex, v_tc).xy;
        v += u_dt * u_vortConfinementScale * vec2(n.y * w, -n.x * w);
        gl_FragColor = vec4(v, 0.0, 1.0);
    } else if (u_callFunction == 20) {
        // Semi-Lagrangian advection of the velocity by itself, lifted by the
        // smoke's density and slowly damped.
        vec2 v = texture2D(u_field_tex, v_tc).xy;
        vec2 back = v_tc - u_dt * v * u_fieldTexStep;
        vec2 a = texture2D(u_field_tex, back).xy * 0.995;
        float density = texture2D(u_smokeDensity_tex, v_tc).r;
        a.y += u_dt * 0.2 * density;
        gl_FragColor = vec4(a * openAt(v_tc), 0.0, 1.0);
    } else if (u_callFunction == 30) {
        vec2 v = texture2D(u_field_tex, v_tc).xy;
        vec2 back = v_tc - u_dt * v * u_fieldTexStep;
        float density = texture2D(u_smokeDensity_tex, back).r * 0.997;
        gl_FragColor = vec4(density * openAt(v_tc), 0.0, 0.0, 1.0);
    } else {
        gl_FragColor = vec4(0.0);
    }
}
