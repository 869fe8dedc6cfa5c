// The colour-and-light stage of post-processing. In order: the level's and
// the user's exposure and offset, the hue-preserving saturation and lightness
// (while applyHSL is on), a film grain, the filmic curve blended in by
// "tonemap", the colour temperature tint, then the level's and the user's
// gamma.
uniform vec4 u_blendcolor;
uniform sampler2D u_texture;
uniform float time;
uniform float exposure;
uniform float offset;
uniform float gamma;
uniform float applyHSL;
uniform float saturation;
uniform float ligthness;
uniform float noiseFactor;
uniform float noiseStrength;
uniform float filmicTMShoulderStrength;
uniform float filmicTMLinearStrength;
uniform float filmicTMLinearAngle;
uniform float filmicTMToeStrength;
uniform float filmicTMToeNumerator;
uniform float filmicTMToeDenominator;
uniform float filmicTMLinearWhitePoint;
uniform float tonemap;
uniform vec3 shiftColor;
uniform float userExposure;
uniform float userOffset;
uniform float userGamma;
varying vec2 v_texcoord;

vec3 filmic(vec3 x)
{
    float A = filmicTMShoulderStrength, B = filmicTMLinearStrength, C = filmicTMLinearAngle;
    float D = filmicTMToeStrength, E = filmicTMToeNumerator, F = max(filmicTMToeDenominator, 0.0001);
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

void main()
{
    vec4 texel = texture2D(u_texture, v_texcoord);
    vec3 c = texel.rgb * exposure * userExposure + vec3(offset + userOffset);
    if (applyHSL > 0.0) {
        float grey = dot(c, vec3(0.299, 0.587, 0.114));
        c = mix(vec3(grey), c, saturation) * ligthness;
    }
    if (noiseFactor > 0.0) {
        float n = fract(sin(dot(gl_FragCoord.xy + vec2(time * 61.0), vec2(12.9898, 78.233))) * 43758.5453);
        c += vec3((n - 0.5) * noiseStrength * noiseFactor);
    }
    if (tonemap > 0.0) {
        float white = max(filmicTMLinearWhitePoint, 0.0001);
        vec3 curve = filmic(max(c, vec3(0.0))) / filmic(vec3(white));
        c = mix(c, curve, tonemap);
    }
    c *= shiftColor;
    float g = max(gamma * userGamma, 0.0001);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / g));
    gl_FragColor = vec4(c, texel.a) * u_blendcolor;
}
