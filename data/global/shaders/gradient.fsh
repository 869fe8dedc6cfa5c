// "scale" stretches the ramp: at 2 it reaches the top colour half way up.
uniform vec4 u_blendcolor;
uniform sampler2D u_texture;
uniform float scale;
uniform vec4 blendcolorTop;
uniform vec4 blendcolorBottom;
varying vec2 v_texcoord;
varying float v_ramp;

void main()
{
    vec4 ramp = mix(blendcolorBottom, blendcolorTop, clamp(v_ramp * scale, 0.0, 1.0));
    gl_FragColor = texture2D(u_texture, v_texcoord) * ramp * u_blendcolor;
}
