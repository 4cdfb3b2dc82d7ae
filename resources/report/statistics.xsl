<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- The statistics page: one table of the selected columns of every
     superspot, headed by the column labels and the gels above their spot
     columns. Reads spot2page.xml beside spots.xml. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="common.xsl"/>
<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<xsl:variable name="pages" select="document('spot2page.xml', /)/spots/spot"/>
<xsl:variable name="groups" select="/experiment/groups/group"/>
<xsl:variable name="gels" select="/experiment/groups/group/gel"/>

<xsl:template match="/experiment">
  <html>
    <xsl:call-template name="headstyle"><xsl:with-param name="title">Statistics</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="pagehead"><xsl:with-param name="exp" select="."/></xsl:call-template>
      <h2>Statistics</h2>
      <xsl:variable name="first" select="superspot[1]/stats/column[selected]"/>
      <table class="grid">
        <tr>
          <xsl:for-each select="$first"><th><xsl:value-of select="@labelvalue"/></th></xsl:for-each>
        </tr>
        <tr>
          <xsl:for-each select="$first">
            <xsl:variable name="colour" select="$groups[@number = current()/@group]/groupcolor"/>
            <xsl:choose>
              <xsl:when test="gelcolumn">
                <xsl:variable name="gel" select="@gel"/>
                <xsl:if test="not(preceding-sibling::column[selected][1][gelcolumn and @gel = $gel])">
                  <th colspan="{count(../column[selected and gelcolumn and @gel = $gel])}" style="background: {$colour}">
                    <xsl:value-of select="$gels[position() = $gel + 1]/@name"/>
                  </th>
                </xsl:if>
              </xsl:when>
              <xsl:when test="@group = -1"><th style="background: #ffffff">&#160;</th></xsl:when>
              <xsl:otherwise><th style="background: {$colour}">&#160;</th></xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </tr>
        <xsl:for-each select="superspot">
          <xsl:variable name="name" select="string(name)"/>
          <tr>
            <xsl:for-each select="stats/column[selected]">
              <xsl:choose>
                <xsl:when test="@group = -1 and @gel = -1">
                  <td style="background: #ffffff">
                    <xsl:choose>
                      <xsl:when test="@labelvalue = 'ID'">
                        <a>
                          <xsl:attribute name="href">
                            <xsl:call-template name="spotlink">
                              <xsl:with-param name="name" select="$name"/>
                              <xsl:with-param name="pages" select="$pages"/>
                            </xsl:call-template>
                          </xsl:attribute>
                          <xsl:value-of select="value"/>
                        </a>
                      </xsl:when>
                      <xsl:when test="@labelvalue = 'URL' and string(value) != ''">
                        <a target="EXTERNAL">
                          <xsl:attribute name="href">
                            <xsl:call-template name="safehref"><xsl:with-param name="target" select="string(value)"/></xsl:call-template>
                          </xsl:attribute>
                          <xsl:value-of select="value"/>
                        </a>
                      </xsl:when>
                      <xsl:otherwise><xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template></xsl:otherwise>
                    </xsl:choose>
                  </td>
                </xsl:when>
                <xsl:otherwise>
                  <td style="background: {$groups[@number = current()/@group]/groupcolorbright}">
                    <xsl:call-template name="text"><xsl:with-param name="node" select="value"/></xsl:call-template>
                  </td>
                </xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </tr>
        </xsl:for-each>
      </table>
    </body>
  </html>
</xsl:template>

</xsl:stylesheet>
