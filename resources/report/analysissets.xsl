<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- The analysis-sets page: each set with its colour, description, applied
     filters and set operation. Reads spots.xml beside analysissets.xml for
     the page head. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="common.xsl"/>
<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<xsl:variable name="sets" select="/analysissets/analysisset"/>

<xsl:template match="/analysissets">
  <html>
    <xsl:call-template name="headstyle"><xsl:with-param name="title">Analysis Sets</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="pagehead">
        <xsl:with-param name="exp" select="document('spots.xml', /)/experiment"/>
      </xsl:call-template>
      <h2>Analysis Sets</h2>
      <xsl:for-each select="analysisset">
        <div class="band">Analysis Set: <xsl:value-of select="@name"/></div>
        <div style="margin-left: 24px">
          <span style="display: inline-block; width: 12px; height: 12px; border: 1px solid #000000; background: {color}">&#160;</span>
          &#160;<small><i><xsl:call-template name="text"><xsl:with-param name="node" select="description"/></xsl:call-template></i></small>
          <xsl:for-each select="filter[applied = 'TRUE']">
            <br/><xsl:value-of select="@name"/>
            <xsl:choose>
              <xsl:when test="not(group)"> of any group</xsl:when>
              <xsl:otherwise> in the group(s) <xsl:for-each select="group"><xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="."/></xsl:for-each></xsl:otherwise>
            </xsl:choose>
            <xsl:if test="inverted = 'TRUE'"> not</xsl:if>
            in the range from <xsl:value-of select="range/@from"/> to <xsl:value-of select="range/@to"/>.
          </xsl:for-each>
          <xsl:for-each select="logicalop">
            <br/>
            <xsl:choose>
              <xsl:when test="@op = 'Union'">Logic OR relation between </xsl:when>
              <xsl:when test="@op = 'Intersection'">Logic AND relation between </xsl:when>
              <xsl:otherwise>Logic Exclusive OR relation between </xsl:otherwise>
            </xsl:choose>
            <b><xsl:value-of select="$sets[@id = current()/@setid1]/@name"/></b> and
            <b><xsl:value-of select="$sets[@id = current()/@setid2]/@name"/></b>
          </xsl:for-each>
        </div>
      </xsl:for-each>
    </body>
  </html>
</xsl:template>

</xsl:stylesheet>
