uniform vec4 u_blendcolor;

void main()
{
    gl_FragColor = u_blendcolor;
}
